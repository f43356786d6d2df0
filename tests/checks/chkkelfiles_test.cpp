// The data-file check run by a validation manager: the files of the multi-file data
// sources, their verdicts, report lines, result and progress.
#include "checks/chkkelfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datamodel/standin/database.h"
#include "datamodel/standin/testing.h"
#include "testsupport.h"
#include "validation/validationmanager.h"
#include "xml/xmltestsupport.h"

namespace {

using kel4::CValidationManager;
using kel4::standin::SourceSpec;
using testsupport::TypedLines;
using testsupport::XmlData;
using Lines = std::vector<std::string>;

const std::string kBanner = "==============  KEL Validation Report: Post-Mount  ==============\n";
const std::string kCheckLine =
    "ChkKELFiles: Checks that all the KEL files in the database validate against the schema\n";
const std::string kOk = "---------------------          OK!          ---------------------\n\n";
// The expected text carries the "E: " mark of an error, which the passing verdict lacks: a failed
// check's verdict is logged as an error, not as plain text.
const std::string kFailed =
    "E: ---------------------        FAILED!        ---------------------\n\n";
const std::string kSyntaxOnly = "W: XSD schema file not specified; validating XML syntax only\n";

// The schema flag must match the mode of the run: the words "to the schema" appear only when a
// schema was given, even one that could not be used.
std::string FailedLine(const std::string& file, bool schema) {
  return "E: ************* Error: File " + XmlData(file) + " failed to validate" +
         (schema ? " to the schema" : "") + "\n\n";
}

// Fixture files of a multi-file data source.
SourceSpec Files(const std::string& name, const std::vector<std::string>& files) {
  // The true marks the source as multi-file; a source with false there is passed over by the
  // check, even when it lists files.
  SourceSpec source{name, true, {}};
  for (const std::string& file : files) source.files.push_back(XmlData(file));
  return source;
}

// Runs one CChkKELFiles in a post-mount run with progress reported, recording the
// check's own progress and the manager's events.
class ChkKELFilesTest : public testsupport::ReportTest {
 protected:
  // check_ belongs to the manager, so it must not be used after this reset.
  void TearDown() override {
    manager_.Reset();
    ReportTest::TearDown();
  }

  // Returns the manager's result, 0 for a pass and -1 for a failure. Call manager_.Reset() before
  // a second Run in the same test, or the check of the first run is still registered and adds its
  // own section and task units.
  int Run(const std::vector<SourceSpec>& sources, const char* schema, bool hasManager = true) {
    kel4::standin::DatabaseSpec spec;
    spec.sources = sources;
    spec.hasManager = hasManager;
    // Null and "" both leave this path empty, but the next line keeps them apart: null reaches the
    // check as a null pointer, "" as an empty string. The string is local and lives until the run
    // has returned, so the pointer taken from it stays valid throughout the run.
    const std::string schemaPath = schema == nullptr || *schema == '\0' ? "" : XmlData(schema);
    check_ = new kel4::CChkKELFiles(&manager_, schema == nullptr ? nullptr : schemaPath.c_str());
    // The check's own event passes increments, such as 35 for one file, while the manager's event
    // below passes the running sum, such as 70 after two files.
    check_->OnProgress().Add(kel4::MakeCallback(&ChkKELFilesTest::Fired, this));
    manager_.AddPostMountValidation(check_);
    manager_.EnableProgressReporting(CValidationManager::PostMount);
    manager_.OnStart().Add(kel4::MakeCallback(&ChkKELFilesTest::Start, this));
    manager_.OnProgress().Add(kel4::MakeCallback(&ChkKELFilesTest::Progress, this));
    return manager_.ValidatePostMount(kel4::standin::CreateInstance(spec));
  }

  void Fired(int units) {
    // Recording comes before the throw, so the call that throws is counted too: with throwAtFire_
    // at 3, fired_ ends with three entries. The size is at least 1 here, so 0 never matches.
    fired_.push_back(units);
    if (static_cast<int>(fired_.size()) == throwAtFire_) throw 35;
  }
  void Start(int total) { events_.push_back("start " + std::to_string(total)); }
  void Progress(int done) { events_.push_back("progress " + std::to_string(done)); }

  CValidationManager manager_;
  kel4::CChkKELFiles* check_ = nullptr;  // owned by manager_
  int throwAtFire_ = 0;                  // the check's progress fire that throws; 0: none
  std::vector<int> fired_;
  std::vector<std::string> events_;
};

// Five files belong to multi-file sources, two in A and three in B, which makes 5 * 35 = 175
// units; x.xml of the plain source adds neither units nor lines. schemainvalid.xml passes because
// only its syntax is looked at, while the repeated attribute in warning.xml is enough to fail that
// file.
TEST_F(ChkKELFilesTest, EveryFileOfEveryMultiFileSourceIsCheckedForSyntax) {
  const int result =
      Run({Files("A", {"valid.xml", "malformed.xml"}), SourceSpec{"Plain", false, {"x.xml"}},
           Files("B", {"warning.xml", "schemainvalid.xml", "valid.xml"})},
          nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(TypedLines(Messages()),
            (Lines{kBanner, kCheckLine, kSyntaxOnly,
                   "File " + XmlData("malformed.xml") +
                       ", line 4 : input ended before all started tags were ended; last tag "
                       "started is 'data'\n",
                   FailedLine("malformed.xml", false),
                   "File " + XmlData("warning.xml") +
                       ", line 4 : attribute 'size' has already been declared for element "
                       "'data'\n",
                   FailedLine("warning.xml", false), kFailed}));
  // Failed files report their 35 units just as valid ones do.
  EXPECT_EQ(fired_, (std::vector<int>(5, 35)));
  EXPECT_EQ(events_, (Lines{"start 175", "progress 35", "progress 70", "progress 105",
                            "progress 140", "progress 175"}));
}

TEST_F(ChkKELFilesTest, WithASchemaEveryFileIsValidatedAgainstIt) {
  struct Case {
    std::vector<std::string> files;
    Lines lines;  // between the check's line and its verdict
    int result;
    // Cases that leave this out are validated against the usable schema; only the last one names
    // another.
    const char* schema = "schema.xsd";
  };
  const std::string missing = XmlData("missing.xml");
  // Built once because the last case expects it twice, at the head of each file's section.
  const std::string unusable =
      "E: Schema " + XmlData("missing.xsd") + " could not be used: File " + XmlData("missing.xsd") +
      ", line 0 : unable to open primary document entity '" + XmlData("missing.xsd") + "'\n";
  // The second case puts a valid file after two failing ones: it adds no line, and it cannot turn
  // the result back to 0.
  const Case cases[] = {
      {{"valid.xml", "selfnamed.xml"}, {}, 0},
      {{"schemainvalid.xml", "missing.xml", "valid.xml"},
       {"File " + XmlData("schemainvalid.xml") +
            ", line 4 : no declaration found for element 'pipe'\n",
        "File " + XmlData("schemainvalid.xml") +
            ", line 5 : element 'pipe' is not allowed for content model '(item+)'\n",
        FailedLine("schemainvalid.xml", true),
        "File " + missing + ", line 0 : unable to open primary document entity '" + missing + "'\n",
        FailedLine("missing.xml", true)},
       -1},
      // A schema that cannot be used fails every file, and each file's section says why;
      // a file is then validated against no schema, not even one it names itself.
      {{"valid.xml", "selfnamed.xml"},
       {unusable,
        "File " + XmlData("valid.xml") + ", line 2 : no declaration found for element 'data'\n",
        "File " + XmlData("valid.xml") +
            ", line 2 : attribute 'xmlns' is not declared for element 'data'\n",
        "File " + XmlData("valid.xml") + ", line 3 : no declaration found for element 'item'\n",
        "File " + XmlData("valid.xml") + ", line 4 : no declaration found for element 'item'\n",
        FailedLine("valid.xml", true), unusable,
        "File " + XmlData("selfnamed.xml") + ", line 3 : no declaration found for element 'data'\n",
        "File " + XmlData("selfnamed.xml") +
            ", line 3 : attribute 'xmlns' is not declared for element 'data'\n",
        "File " + XmlData("selfnamed.xml") +
            ", line 3 : attribute '{http://www.w3.org/2000/xmlns/}xsi' is not declared for "
            "element 'data'\n",
        "File " + XmlData("selfnamed.xml") +
            ", line 3 : attribute '{http://www.w3.org/2001/XMLSchema-instance}schemaLocation' is "
            "not declared for element 'data'\n",
        "File " + XmlData("selfnamed.xml") + ", line 4 : no declaration found for element 'item'\n",
        FailedLine("selfnamed.xml", true)},
       -1,
       "missing.xsd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front());
    // Without this reset the checks of earlier cases would run again, and their lines and units
    // would mix with this case's.
    manager_.Reset();
    log_.Clear();
    fired_.clear();
    events_.clear();
    EXPECT_EQ(Run({Files("A", c.files)}, c.schema), c.result);
    Lines expected = {kBanner, kCheckLine};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back(c.result == 0 ? kOk : kFailed);
    EXPECT_EQ(TypedLines(Messages()), expected);
    EXPECT_EQ(fired_, std::vector<int>(c.files.size(), 35));
  }
}

// A name holding a NUL byte names no file, not the file its first part names; the
// lines show each such byte as "%00", the form a project file gives it.
TEST_F(ChkKELFilesTest, ANameHoldingANulByteNamesNoFile) {
  // The lengths are given because a string built from the bare literal would end at its first NUL.
  // In the first name 9 + 1 + 5 = 15 bytes; without the length it would be plain "valid.xml",
  // which exists and passes. In the last name the length 11 takes in the trailing NUL.
  const struct {
    std::string name;
    const char* shown;
  } cases[] = {
      {std::string("valid.xml\0.junk", 15), "valid.xml%00.junk"},
      {std::string("valid.xml\0\0.junk", 16), "valid.xml%00%00.junk"},
      {std::string("valid\0.xml\0", 11), "valid%00.xml%00"},
  };
  for (const auto& c : cases) {
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would leave the list's type undeducible.
    for (const char* schema : {static_cast<const char*>(nullptr), "schema.xsd"}) {
      SCOPED_TRACE(std::string(c.shown) + (schema == nullptr ? ", syntax" : ", schema"));
      manager_.Reset();
      log_.Clear();
      fired_.clear();
      events_.clear();
      // The ordinary second file shows that the walk goes on after the bad name: it adds no line
      // but reports its 35 units.
      EXPECT_EQ(Run({Files("A", {c.name, "valid.xml"})}, schema), -1);
      Lines expected = {kBanner, kCheckLine};
      if (schema == nullptr) expected.push_back(kSyntaxOnly);
      expected.push_back("File " + XmlData(c.shown) +
                         ", line 0 : the file name holds a NUL byte\n");
      expected.push_back(FailedLine(c.shown, schema != nullptr));
      expected.push_back(kFailed);
      EXPECT_EQ(TypedLines(Messages()), expected);
      EXPECT_EQ(fired_, (std::vector<int>{35, 35}));
    }
  }
}

// A name can hold any byte but NUL: each byte below 0x20, and 0x7F, the bytes of C1
// and bidi controls, and bytes of no well-formed UTF-8 are shown as "%XX" in the
// parse-error line, in the library's message that quotes the name, and in the Error
// line. An ordinary name is shown as it is.
TEST_F(ChkKELFilesTest, ControlBytesOfANameAreShownAsEscapes) {
  const struct {
    std::string name;
    std::string shown;
    std::string quoted;  // as the library's message quotes it; "" for shown
  } cases[] = {
      {"missing\x1b[2J.xml", "missing%1B[2J.xml", ""},
      {"missing\n-----  OK!  -----\n\nChkFake: forged line",
       "missing%0A-----  OK!  -----%0A%0AChkFake: forged line", ""},
      {"missing\t\x7f\x01\x1f.xml", "missing%09%7F%01%1F.xml", ""},
      {"missing\xC2\x9B" "2J\xC2\x85.xml", "missing%C2%9B2J%C2%85.xml", ""},
      {"evil\xE2\x80\xAElmx.xml", "evil%E2%80%AElmx.xml", ""},
      // The library, which takes names as UTF-8, is given this one with its stray byte
      // escaped, and quotes it so.
      {"missing\x9B" "2J.xml", "missing%9B2J.xml", ""},
      {"missing \xC3\xA9 #1.xml", "missing \xC3\xA9 #1.xml", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    manager_.Reset();
    log_.Clear();
    fired_.clear();
    events_.clear();
    EXPECT_EQ(Run({Files("A", {c.name})}, nullptr), -1);
    const std::string shown = XmlData(c.shown);
    const std::string quoted = XmlData(c.quoted.empty() ? c.shown : c.quoted);
    EXPECT_EQ(TypedLines(Messages()),
              (Lines{kBanner, kCheckLine, kSyntaxOnly,
                     "File " + shown + ", line 0 : unable to open primary document entity '" +
                         quoted + "'\n",
                     FailedLine(c.shown, false), kFailed}));
  }
}

// The empty schema string counts as no schema, so the warning is still written. With no files the
// announced total is 0, the check passes and no progress event follows.
TEST_F(ChkKELFilesTest, WithoutMultiFileSourcesThereIsNothingToCheck) {
  EXPECT_EQ(Run({SourceSpec{"Plain", false, {"x.xml"}}}, ""), 0);
  EXPECT_EQ(TypedLines(Messages()), (Lines{kBanner, kCheckLine, kSyntaxOnly, kOk}));
  EXPECT_EQ(events_, Lines{"start 0"});
}

TEST_F(ChkKELFilesTest, AWalkCutShortFailsTheCheck) {
  // The third file's progress throws: the last two files are never validated, the
  // fourth of them malformed.
  throwAtFire_ = 3;
  EXPECT_EQ(Run({Files("A", {"valid.xml", "valid.xml", "valid.xml", "malformed.xml", "valid.xml"})},
                nullptr),
            -1);
  EXPECT_EQ(TypedLines(Messages()), (Lines{kBanner, kCheckLine, kSyntaxOnly, kFailed}));
  // The third file's 35 units reach fired_ but not the manager's sum, which stands at 70. The last
  // event therefore jumps by 105 units, three files' worth, to the announced 175.
  EXPECT_EQ(fired_, (std::vector<int>{35, 35, 35}));
  // The manager tops up what the check left unreported.
  EXPECT_EQ(events_, (Lines{"start 175", "progress 35", "progress 70", "progress 175"}));
}

// The failure comes before the check's own line is written, so the report holds only the banner
// and the verdict.
TEST_F(ChkKELFilesTest, WithoutADataModelManagerTheRunFails) {
  EXPECT_EQ(Run({Files("A", {"valid.xml"})}, nullptr, /*hasManager=*/false), -1);
  EXPECT_EQ(TypedLines(Messages()), (Lines{kBanner, kFailed}));
}

TEST_F(ChkKELFilesTest, AListingThatFailsPartWayIsForgottenAfterTheRun) {
  kel4::testing::FailCall("IMultiFileDataSource::GetFileNames", 2);
  EXPECT_EQ(Run({Files("A", {"valid.xml"}), Files("B", {"valid.xml"})}, nullptr), -1);
  EXPECT_EQ(TypedLines(Messages()), (Lines{kBanner, kFailed}));
  // The name already listed from A must not stay behind, or a later run would count and validate
  // it again. The check can still be asked here because the manager keeps it until it is reset.
  EXPECT_EQ(check_->GetTaskCount(), 0);
}

TEST_F(ChkKELFilesTest, EachListingAppends) {
  kel4::standin::DatabaseSpec spec;
  spec.sources = {Files("A", {"valid.xml", "warning.xml"})};
  const kel4::KELPtr<kel4::IKELInstance> instance = kel4::standin::CreateInstance(spec);
  // No run takes place here, so the data model manager that the check lists from is set by hand,
  // and it is released again at the end of the test.
  manager_.GetManager() = kel4::IDataModelMgr::GetMgr(instance);
  kel4::CChkKELFiles check(&manager_, nullptr);
  check.PreValidate();
  check.PreValidate();
  // Two files listed twice make four entries, 4 * 35 = 140 units. Validate then visits warning.xml
  // twice, hence two Error lines, and PostValidate empties the list.
  EXPECT_EQ(check.GetTaskCount(), 4 * 35);
  EXPECT_EQ(check.Validate(), -1);
  const Lines lines = TypedLines(Messages());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), FailedLine("warning.xml", false)), 2);
  check.PostValidate();
  EXPECT_EQ(check.GetTaskCount(), 0);
  manager_.GetManager().Reset(nullptr);
}

}  // namespace
