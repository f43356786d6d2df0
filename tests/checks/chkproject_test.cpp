// The project-file check run by a validation manager: report lines, result and
// progress for each kind of project file.
#include "checks/chkproject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport.h"
#include "validation/validationmanager.h"
#include "xml/xmltestsupport.h"

namespace {

using kel4::CValidationManager;
using testsupport::TypedLines;
using testsupport::XmlData;
using Lines = std::vector<std::string>;

// Runs CChkProject through a manager's pre-mount stage on fixture files and on files made in a
// temporary folder. The check works in steps (access, encoding, syntax or schema, listing of
// URIs), and the expected lines show which steps ran and which of them complained. A failing step
// does not stop those that test the file, but the URIs are listed only if nothing failed. Each run
// gets its own manager, so only the log has to be cleared between the cases of a loop.
const std::string kBanner = "==============  KEL Validation Report: Pre-Mount  ===============\n";
const std::string kCheckLine =
    "ChkProject: Checks that the project file exists, can be accessed and validates against "
    "the schema\n";
const std::string kOk = "---------------------          OK!          ---------------------\n\n";
// Marked "E: " because a failing verdict is logged as an error; the passing one has no mark.
const std::string kFailed =
    "E: ---------------------        FAILED!        ---------------------\n\n";
const std::string kSyntaxOnly = "W: XSD schema file not specified; validating XML syntax only\n";

// Records what a run reports: the check's own progress and the manager's events.
class ProgressLog {
 public:
  // The callbacks hold this object's address, so it must stay in place and outlive the run. Create
  // it before the run starts, or the start event is missed.
  ProgressLog(CValidationManager& manager, kel4::IValidationPlugin& check) {
    check.OnProgress().Add(kel4::MakeCallback(&ProgressLog::Fired, this));
    manager.OnStart().Add(kel4::MakeCallback(&ProgressLog::Start, this));
    manager.OnProgress().Add(kel4::MakeCallback(&ProgressLog::Progress, this));
    manager.OnEnd().Add(kel4::MakeCallback(&ProgressLog::End, this));
  }
  void Fired(int units) { fired.push_back(units); }
  void Start(int total) { events.push_back("start " + std::to_string(total)); }
  void Progress(int done) { events.push_back("progress " + std::to_string(done)); }
  void End() { events.push_back("end"); }

  // Units as the check passes them, one entry per step, so 200 each time; events holds the
  // manager's running sums, 200, 400 and so on.
  std::vector<int> fired;
  std::vector<std::string> events;
};

class ChkProjectTest : public testsupport::ReportTest {};

// One row of the table below. A null schema and an empty one are both accepted as "no schema" but
// reach the check differently, so the table has a row for each.
struct Case {
  const char* project;
  const char* schema;
  Lines lines;  // after the check's own line; "<file>" stands for the project path
  int result;
};

// Replaces each marker in turn, searching again from the start until none is left; the line about
// a missing file holds two. The path must not contain the marker itself, or the loop would not
// end.
std::string WithPath(std::string line, const std::string& path) {
  const std::string marker = "<file>";
  for (std::size_t at; (at = line.find(marker)) != std::string::npos;) {
    line.replace(at, marker.size(), path);
  }
  return line;
}

TEST_F(ChkProjectTest, StepsReportAndFailAsTheFileDeserves) {
  const char* const access = "Checking access.\n";
  const char* const encoding = "Validating file encoding.\n";
  const char* const syntax = "Validating XML syntax.\n";
  const char* const schema = "Validating against schema.\n";
  const char* const listing = "Listing used URIs.\n";
  const char* const formatError = "E: XML format error\n";
  // A step can fail without writing a line. For missing.xml the access step is silent and the
  // first complaint comes from the syntax step; for bom.xml the syntax step adds nothing, yet the
  // verdict is a failure because of the encoding step. "XML format error" follows only a failed
  // syntax step, not a failed schema step.
  const Case cases[] = {
      {"project.xml",
       nullptr,
       {access, encoding, kSyntaxOnly, syntax, listing, "kel:/plant/a b\n", "AJJ+%41\n", kOk},
       0},
      {"project-valid.xml",
       "schema.xsd",
       {access, encoding, schema, listing, "kel:/plant/pump#1\n", "kel:/plant/valve\n", kOk},
       0},
      {"project-valid.xml",
       "",
       {access, encoding, kSyntaxOnly, syntax, listing, "kel:/plant/pump#1\n", "kel:/plant/valve\n",
        kOk},
       0},
      // The schema step fails without a line of its own; the URIs are not listed.
      {"project.xml",
       "schema.xsd",
       {access, encoding, schema,
        "File <file>, line 15 : attribute 'kind' is not declared for element 'attrVal'\n",
        "File <file>, line 16 : no declaration found for element 'anything'\n",
        "File <file>, line 17 : element 'anything' is not allowed for content model '(value)'\n",
        kFailed},
       -1},
      {"missing.xml",
       nullptr,
       {access, encoding, kSyntaxOnly, syntax,
        "File <file>, line 0 : unable to open primary document entity '<file>'\n", formatError,
        kFailed},
       -1},
      {"bom.xml",
       nullptr,
       {access, encoding, "E: <file> has BOM.\n", kSyntaxOnly, syntax, kFailed},
       -1},
      {"bom.xml", "schema.xsd", {access, encoding, "E: <file> has BOM.\n", schema, kFailed}, -1},
      // Too short for a byte-order mark: the encoding step passes.
      {"empty.xml",
       nullptr,
       {access, encoding, kSyntaxOnly, syntax, "File <file>, line 1 : invalid document structure\n",
        formatError, kFailed},
       -1},
      {"onebyte.xml",
       nullptr,
       {access, encoding, kSyntaxOnly, syntax, "File <file>, line 1 : invalid document structure\n",
        formatError, kFailed},
       -1},
      {"twobytes.xml",
       nullptr,
       {access, encoding, kSyntaxOnly, syntax, "File <file>, line 1 : invalid document structure\n",
        formatError, kFailed},
       -1},
  };
  for (const Case& c : cases) {
    const std::string path = XmlData(c.project);
    SCOPED_TRACE(std::string(c.project) + " / " + (c.schema ? c.schema : "(null)"));
    log_.Clear();
    CValidationManager manager;
    // Empty for both null and ""; the constructor call below still passes null on as null. Both
    // paths are locals of the loop body, so they outlive the run that uses them.
    const std::string schema = c.schema != nullptr && *c.schema != '\0' ? XmlData(c.schema) : "";
    auto* const check = new kel4::CChkProject(&manager, path.c_str(),
                                              c.schema == nullptr ? nullptr : schema.c_str());
    const ProgressLog progress(manager, *check);
    manager.AddPreMountValidation(check);
    manager.EnableProgressReporting(CValidationManager::PreMount);

    EXPECT_EQ(manager.ValidatePreMount(), c.result);
    Lines expected = {kBanner, kCheckLine};
    for (const std::string& line : c.lines) expected.push_back(WithPath(line, path));
    EXPECT_EQ(TypedLines(Messages()), expected);
    // The check itself reports four times 200, whatever the outcome: a step that fails, or a
    // listing that is left out, still counts. So the total is 800 in each case, and the manager
    // has nothing to top up.
    EXPECT_EQ(progress.fired, (std::vector<int>{200, 200, 200, 200}));
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"start 800", "progress 200", "progress 400", "progress 600",
                                        "progress 800", "end"}));
  }
}

// A project path that is no regular file fails the access step, is passed by the
// encoding step and fails to open in the syntax step; a FIFO never blocks a step.
TEST_F(ChkProjectTest, APathThatIsNotARegularFileFailsAccess) {
  const testsupport::TemporaryFolder folder;
  const std::string fifo = folder.Fifo("project.xml");
  // The folder itself serves as the second path, so a directory is covered as well as a FIFO.
  for (const std::string& path : {fifo, folder.Path()}) {
    SCOPED_TRACE(path);
    log_.Clear();
    CValidationManager manager;
    manager.AddPreMountValidation(new kel4::CChkProject(&manager, path.c_str(), nullptr));
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does so here. The outer expectation tests that the run comes to an end, the inner one that
    // it fails.
    EXPECT_TRUE(testsupport::FinishesWithoutAWriter(
        fifo, [&] { EXPECT_EQ(manager.ValidatePreMount(), -1); }));
    EXPECT_EQ(TypedLines(Messages()),
              (Lines{kBanner, kCheckLine, "Checking access.\n", "Validating file encoding.\n",
                     kSyntaxOnly, "Validating XML syntax.\n",
                     "File " + path + ", line 0 : unable to open primary document entity '" + path +
                         "'\n",
                     "E: XML format error\n", kFailed}));
  }
}

// A URI's escapes can decode to any byte: each byte below 0x20, and 0x7F, the bytes
// of C1 and bidi controls, and bytes of no well-formed UTF-8 are listed as "%XX", so
// that no URI moves the reader's cursor, writes lines of its own or reads reversed.
TEST_F(ChkProjectTest, ControlBytesOfAURIAreListedAsEscapes) {
  const struct {
    const char* uri;
    const char* listed;
  } cases[] = {
      {"a%1B[2Jb.kel", "a%1B[2Jb.kel"},
      {"%1B]0;title%07", "%1B]0;title%07"},
      {"y.kel%0A-----  OK!  -----%0A%0AChkFake: forged line",
       "y.kel%0A-----  OK!  -----%0A%0AChkFake: forged line"},
      {"tab%09del%7Fcr%0Dnul%00.kel", "tab%09del%7Fcr%0Dnul%00.kel"},
      {"%1b%7f", "%1B%7F"},
      {"csi%C2%9B2J%C2%85nel.kel", "csi%C2%9B2J%C2%85nel.kel"},
      {"x%9B2J%C3.kel", "x%9B2J%C3.kel"},
      {"evil%E2%80%AElek.kel%E2%81%A6", "evil%E2%80%AElek.kel%E2%81%A6"},
      {"plain%20name%2Bmore%C3%A9.kel", "plain name+more\xC3\xA9.kel"},
  };
  const testsupport::TemporaryFolder folder;
  std::string project = "<project>\n";
  for (const auto& c : cases) {
    project +=
        "  <attrVal name=\"uri\">\n    <value>" + std::string(c.uri) + "</value>\n  </attrVal>\n";
  }
  const std::string path = folder.Write("project.xml", project + "</project>\n");
  CValidationManager manager;
  manager.AddPreMountValidation(new kel4::CChkProject(&manager, path.c_str(), nullptr));
  EXPECT_EQ(manager.ValidatePreMount(), 0);
  Lines expected = {kBanner,
                    kCheckLine,
                    "Checking access.\n",
                    "Validating file encoding.\n",
                    kSyntaxOnly,
                    "Validating XML syntax.\n",
                    "Listing used URIs.\n"};
  for (const auto& c : cases) expected.push_back(std::string(c.listed) + "\n");
  expected.push_back(kOk);
  EXPECT_EQ(TypedLines(Messages()), expected);
}

// The project path is outside text too: the encoding step's line shows it as every
// line of the report shows such text, so that a file's name cannot clear the screen,
// start a line of its own or read reversed. An ordinary name reads as it is.
TEST_F(ChkProjectTest, TheByteOrderMarkLineShowsThePathEscaped) {
  const struct {
    std::string name;
    const char* shown;
  } cases[] = {
      {"bom\x1b[2J\x1b]0;pwned\x07.xml", "bom%1B[2J%1B]0;pwned%07.xml"},
      {"bom\n---------------------          OK!          ---------------------\n.xml",
       "bom%0A---------------------          OK!          ---------------------%0A.xml"},
      {"bom\xC2\x9B" "2J\xC2\x85.xml", "bom%C2%9B2J%C2%85.xml"},
      {"evil\xE2\x80\xAElmx.xml", "evil%E2%80%AElmx.xml"},
      {"bom \xC3\xA9\xE6\xB3\xB5.xml", "bom \xC3\xA9\xE6\xB3\xB5.xml"},
  };
  const testsupport::TemporaryFolder folder;
  const std::string bom = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<project/>\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    log_.Clear();
    const std::string path = folder.Write(c.name, bom);
    CValidationManager manager;
    manager.AddPreMountValidation(new kel4::CChkProject(&manager, path.c_str(), nullptr));
    EXPECT_EQ(manager.ValidatePreMount(), -1);
    EXPECT_EQ(TypedLines(Messages()),
              (Lines{kBanner, kCheckLine, "Checking access.\n", "Validating file encoding.\n",
                     "E: " + folder.Path() + c.shown + " has BOM.\n", kSyntaxOnly,
                     "Validating XML syntax.\n", kFailed}));
  }
}

TEST_F(ChkProjectTest, TheProjectFileIsRequired) {
  CValidationManager manager;
  // The constructor itself refuses a null path, before any manager could register or run the
  // check. A schema is given, so the missing project path is the only thing that can be at fault.
  EXPECT_THROW(kel4::CChkProject(&manager, nullptr, "schema.xsd"), std::invalid_argument);
}

}  // namespace
