// A data file: the input is written to a scratch folder beside a project file that
// names it; the stand-in data model mounts that project, CChkKELFiles validates the
// database's data file in a post-mount run, against examples/kel.xsd and for XML
// syntax only, and CChkDumpAll dumps every object the mount read, in a post-mount
// run of its own.
//
// What each run must show:
//   - the mount gives an instance (the project file is always readable), and it is
//     mounted exactly when it reports no problem; no problem line holds a byte that
//     the rule for outside text (tests/reportrule.h) shows as an escape;
//   - no line of either run's report holds such a byte either, in the dump block's
//     values included; every dump block has its lines, in order, and no other, so
//     that no name or URI forges one; the dump passes;
//   - the report is the banner, the check's line (and the syntax-only warning), the
//     parse-error lines of the data file, its "************* Error: File" line, and
//     the verdict; nothing else;
//   - once the file was validated (its progress fired), it has its Error line
//     exactly when the error handler wrote a parse-error line for it, and the
//     result is -1 exactly then; a walk ended by a throw fails the run;
//   - a file with a problem of syntax is never valid against the schema;
//   - every data-model reference taken is given back once the instance is let go.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks/chkdumpall.h"
#include "checks/chkkelfiles.h"
#include "checks/xml/xmlplatformguard.h"
#include "datamodel/standin/mount.h"
#include "datamodel/standin/testing.h"
#include "fuzz/fuzzsupport.h"
#include "log/standin/testing.h"
#include "validation/validationmanager.h"

namespace {

using fuzzsupport::Check;
using fuzzsupport::Dump;
using fuzzsupport::Lines;
using fuzzsupport::ProgressRecord;
using fuzzsupport::StartsWith;

const std::string kBanner = "==============  KEL Validation Report: Post-Mount  ==============\n";
const std::string kCheckLine =
    "ChkKELFiles: Checks that all the KEL files in the database validate against the schema\n";
const std::string kSyntaxOnly = "W: XSD schema file not specified; validating XML syntax only\n";
const std::string kOk = "---------------------          OK!          ---------------------\n\n";
const std::string kFailed =
    "E: ---------------------        FAILED!        ---------------------\n\n";

// The library stays initialised from one input to the next, as in a host that
// validates many files; the checks' own guards and the mount's then only count.
struct Context {
  Context() {
    fuzzsupport::WriteFile(project,
                           "<?xml version=\"1.0\"?>\n<project>\n  <attrVal name=\"uri\">\n"
                           "    <string>data.kel</string>\n  </attrVal>\n</project>\n");
  }

  kel4::XMLPlatformGuard guard;
  fuzzsupport::ScratchFolder folder;
  const std::string data = folder.Path("data.kel");
  const std::string project = folder.Path("project.kelproj");
  const std::string schema = std::string(KELV_SOURCE_DIR) + "/examples/kel.xsd";
};

Context& TheContext() {
  static Context context;
  return context;
}

struct Outcome {
  int result;
  std::size_t problems;  // parse-error lines of the file
};

// One post-mount run of CChkKELFiles; schema null or a path.
Outcome RunCheck(const kel4::KELPtr<kel4::IKELInstance>& instance, const std::string& data,
                 const char* schema) {
  Lines lines;
  int result;
  ProgressRecord progress;
  {
    Log::testing::Capture log;
    kel4::CValidationManager manager;
    auto* const check = new kel4::CChkKELFiles(&manager, schema);
    check->OnProgress().Add(kel4::MakeCallback(&ProgressRecord::Fired, &progress));
    manager.AddPostMountValidation(check);
    result = manager.ValidatePostMount(instance);
    lines = fuzzsupport::TypedLines(log.Messages());
  }
  const std::string context = std::string(schema == nullptr ? "syntax" : "schema") +
                              " run, result " + std::to_string(result) + ", report:\n" +
                              Dump(lines);

  Check(!lines.empty(), "an empty report; " + context);
  fuzzsupport::CheckNoForbiddenBytes(lines, context);
  const std::size_t last = lines.size() - 1;
  std::size_t at = 0;
  auto next = [&](const std::string& expected) {
    Check(at < last && lines[at] == expected,
          "expected [" + expected + "] at line " + std::to_string(at) + "; " + context);
    ++at;
  };
  next(kBanner);
  next(kCheckLine);
  if (schema == nullptr) next(kSyntaxOnly);

  // Every parse-error line names the file, also where the library names none.
  const std::string parseErrorLine = "File " + data + ", line ";
  std::size_t problems = 0;
  while (at < last && StartsWith(lines[at], parseErrorLine)) {
    ++problems;
    ++at;
  }
  const std::string errorLine = "E: ************* Error: File " + data + " failed to validate" +
                                (schema == nullptr ? "" : " to the schema") + "\n\n";
  const bool failedFile = at < last && lines[at] == errorLine;
  if (failedFile) ++at;
  Check(at == last, "unexpected line " + std::to_string(at) + "; " + context);
  Check(lines[last] == (result == 0 ? kOk : kFailed), "the verdict line is wrong; " + context);

  if (progress.fired == std::vector<int>{35}) {
    Check(failedFile == (problems > 0),
          "the file's verdict differs from the problems its error handler reported; " + context);
    Check(result == (failedFile ? -1 : 0),
          "the result does not follow the file's verdict; " + context);
  } else {
    Check(progress.fired.empty(), "progress other than 35 units for the one file; " + context);
    Check(result == -1 && !failedFile, "a walk cut short did not fail the run alone; " + context);
  }
  return {result, problems};
}

// One post-mount run of CChkDumpAll: the banner, the check's line, a block for each
// object, and the verdict.
void RunDump(const kel4::KELPtr<kel4::IKELInstance>& instance) {
  Lines lines;
  {
    Log::testing::Capture log;
    kel4::CValidationManager manager;
    manager.AddPostMountValidation(new kel4::CChkDumpAll(&manager));
    manager.ValidatePostMount(instance);
    lines = fuzzsupport::TypedLines(log.Messages());
  }
  const std::string context = "dump run, report:\n" + Dump(lines);
  Check(lines.size() >= 3 && lines[0] == kBanner &&
            lines[1] == "ChkDumpAll: Dumps information on all objects\n" && lines.back() == kOk,
        "the dump run's frame is wrong; " + context);
  const std::string stars = "\t****************************************************\n";
  const std::string head = "\n" + stars + "\t*               IDBOBJECT DEBUG DUMP               *\n" + stars;
  static const char* const kFields[] = {"UID",         "VID",         "Runtime UID", "Name",
                                        "URI",         "Line",        "Data Source", "Cache Index",
                                        "Loaded",      "Dirty",       "Persisted",   "Deleted"};
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string& block = lines[i];
    Check(StartsWith(block, head), "a dump block without its head; " + context);
    std::size_t at = head.size();
    for (const char* field : kFields) {
      const std::string label = std::string("\t") + field + " : ";
      const std::size_t end = block.find('\n', at);
      Check(block.compare(at, label.size(), label) == 0 && end != std::string::npos,
            std::string("the dump block's line ") + field + " is missing; " + context);
      fuzzsupport::CheckNoForbiddenBytes({block.substr(at + label.size(), end - at - label.size())},
                                         context);
      at = end + 1;
    }
    Check(block.compare(at, std::string::npos, "\n") == 0,
          "a dump block with lines after its last; " + context);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::testing::SetOutput(nullptr);
  TheContext();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (fuzzsupport::SkipInput(data, size)) return -1;
  Context& context = TheContext();
  fuzzsupport::WriteFile(context.data, data, size);

  const long references = kel4::testing::LiveReferences();
  {
    const kel4::standin::MountResult mount = kel4::standin::Mount(context.project, false);
    Check(static_cast<bool>(mount.instance), "the project file was not read");
    Check(mount.mounted == mount.problems.empty(),
          "a mount that reported problems and passed, or failed without one");
    fuzzsupport::CheckNoForbiddenBytes(mount.problems, "the mount's problem lines");
    const Outcome syntax = RunCheck(mount.instance, context.data, nullptr);
    const Outcome schema = RunCheck(mount.instance, context.data, context.schema.c_str());
    Check(syntax.problems == 0 || schema.result == -1,
          "a file with problems of syntax passed against the schema");
    RunDump(mount.instance);
  }
  Check(kel4::testing::LiveReferences() == references, "data-model references left");
  return 0;
}
