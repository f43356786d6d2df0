// A project file: the input is written to a file, examined by CChkProject in a
// pre-mount run of a CValidationManager (once for XML syntax, once against the
// schema of the test fixtures), and listed by ListProjectURIs on its own.
//
// What each run must show, from the check's steps:
//   - the report is the banner, the check's line, the step lines in order, and the
//     verdict last; every other line is a parse-error line of the project file, a
//     FAILED line of a step that threw, or, in the listing, a listed URI;
//   - the file always opens, so the access step passes; the encoding step writes
//     its BOM line exactly when the file starts with the UTF-8 byte-order mark;
//   - the syntax step writes "XML format error" exactly when it wrote a
//     parse-error or FAILED line;
//   - the URIs are listed exactly when the first three steps passed, and then the
//     listing shows what ListProjectURIs gives on its own: the same parse-error
//     lines, then one line per URI, shown as the rule for outside text, written apart
//     from the library's (tests/reportrule.h), shows it;
//   - no line holds a byte that the rule shows as an escape;
//   - the result is -1 exactly when a step reported a failing line, and the verdict
//     line says the same; the progress is four times 200 units;
//   - ListProjectURIs never throws (its parser is always set up), and every
//     data-model reference taken is given back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checks/chkproject.h"
#include "checks/xml/projecturis.h"
#include "checks/xml/xmlplatformguard.h"
#include "datamodel/standin/testing.h"
#include "fuzz/fuzzsupport.h"
#include "kel/base/cvector.h"
#include "log/standin/testing.h"
#include "validation/validationmanager.h"

namespace {

using fuzzsupport::Check;
using fuzzsupport::Dump;
using fuzzsupport::Fail;
using fuzzsupport::Lines;
using fuzzsupport::ProgressRecord;
using fuzzsupport::StartsWith;

const std::string kBanner = "==============  KEL Validation Report: Pre-Mount  ===============\n";
const std::string kCheckLine =
    "ChkProject: Checks that the project file exists, can be accessed and validates against "
    "the schema\n";
const std::string kAccess = "Checking access.\n";
const std::string kEncoding = "Validating file encoding.\n";
const std::string kSyntaxOnly = "W: XSD schema file not specified; validating XML syntax only\n";
const std::string kSyntax = "Validating XML syntax.\n";
const std::string kSchema = "Validating against schema.\n";
const std::string kFormatError = "E: XML format error\n";
const std::string kListing = "Listing used URIs.\n";
const std::string kStepFailed =
    "---------------------        FAILED!        ---------------------\n";
const std::string kOk = "---------------------          OK!          ---------------------\n\n";
const std::string kFailed = "E: " + kStepFailed + "\n";

// The library stays initialised from one input to the next, as in a host that
// validates many files; the checks' own guards then only count.
struct Context {
  kel4::XMLPlatformGuard guard;
  fuzzsupport::ScratchFolder folder;
  const std::string project = folder.Path("project.xml");
  const std::string schema = std::string(KELV_SOURCE_DIR) + "/tests/data/xml/schema.xsd";
};

Context& TheContext() {
  static Context context;
  return context;
}

// One pre-mount run of CChkProject on the project file; schema null or a path.
void RunCheck(const std::string& project, const char* schema, bool hasBom) {
  Lines lines;
  int result;
  ProgressRecord progress;
  {
    Log::testing::Capture log;
    kel4::CValidationManager manager;
    auto* const check = new kel4::CChkProject(&manager, project.c_str(), schema);
    check->OnProgress().Add(kel4::MakeCallback(&ProgressRecord::Fired, &progress));
    manager.AddPreMountValidation(check);
    result = manager.ValidatePreMount();
    lines = fuzzsupport::TypedLines(log.Messages());
  }
  const std::string context = std::string(schema == nullptr ? "syntax" : "schema") +
                              " run, result " + std::to_string(result) + ", report:\n" +
                              Dump(lines);

  Check(result == 0 || result == -1, "a result other than 0 and -1; " + context);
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
  next(kAccess);
  next(kEncoding);
  const bool bomLine = lines[at] == "E: " + project + " has BOM.\n";
  if (bomLine) ++at;
  Check(bomLine == hasBom, "the BOM line does not match the file's first bytes; " + context);
  if (schema == nullptr) {
    next(kSyntaxOnly);
    next(kSyntax);
  } else {
    next(kSchema);
  }

  // What the XML step reported: parse-error lines of the project file, each naming
  // it (also where the library names no file), and a FAILED line when it threw.
  const std::string parseErrorLine = "File " + project + ", line ";
  std::size_t problems = 0;
  while (at < last && (StartsWith(lines[at], parseErrorLine) || lines[at] == kStepFailed)) {
    ++problems;
    ++at;
  }
  if (schema == nullptr) {
    const bool formatError = at < last && lines[at] == kFormatError;
    if (formatError) ++at;
    Check(formatError == (problems > 0),
          "\"XML format error\" without a problem reported, or a problem without it; " + context);
  }

  const bool failing = hasBom || problems > 0;
  Check(result == (failing ? -1 : 0), "the result does not follow the failing lines; " + context);
  Check(lines[last] == (result == 0 ? kOk : kFailed), "the verdict line is wrong; " + context);
  Check(progress.fired == std::vector<int>(4, 200), "progress other than 4 x 200; " + context);

  const bool listed = at < last && lines[at] == kListing;
  if (listed) ++at;
  Check(listed == !failing,
        "URIs listed after a failing step, or not after passing ones; " + context);
  if (!listed) {
    Check(at == last, "unexpected line " + std::to_string(at) + "; " + context);
    return;
  }

  // The listing alone, on the same file.
  kel4::CVector<std::string> uris;
  Lines alone;
  {
    Log::testing::Capture log;
    const kel4::XMLPlatformGuard guard;
    try {
      kel4::ListProjectURIs(guard, project.c_str(), &uris);
    } catch (...) {
      Fail("ListProjectURIs threw, though its parser was set up");
    }
    alone = fuzzsupport::TypedLines(log.Messages());
  }
  for (std::size_t i = 0; i < uris.Size(); ++i)
    alone.push_back(testsupport::ShownByTheRule(uris[i]) + "\n");
  const Lines inCheck(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end() - 1);
  Check(inCheck == alone,
        "the check listed other lines than ListProjectURIs gives:\n" + Dump(alone) + context);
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
  fuzzsupport::WriteFile(context.project, data, size);
  const bool hasBom = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;

  const long references = kel4::testing::LiveReferences();
  RunCheck(context.project, nullptr, hasBom);
  RunCheck(context.project, context.schema.c_str(), hasBom);
  Check(kel4::testing::LiveReferences() == references, "data-model references left");
  return 0;
}
