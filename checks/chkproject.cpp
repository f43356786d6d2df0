/*
 * Runs the steps over one project file in a fixed order and returns the first result that is not
 * 0. The access, encoding and XML steps run whatever the earlier ones returned, so one run can
 * report several problems; the URI listing depends on their success. Each step opens the file anew
 * from projectFile_, so no handle or parsed document passes from one step to the next. Validate
 * alone fires the progress, which keeps the sum equal to GetTaskCount.
 */
#include "checks/chkproject.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "checks/xml/projecturis.h"
#include "checks/xml/regularfile.h"
#include "checks/xml/xmlplatformguard.h"
#include "checks/xml/xmlvalidation.h"
#include "kel/base/cvector.h"
#include "log/logmanager.h"
#include "validation/reportlines.h"
#include "validation/reporttext.h"

namespace kel4 {
namespace {

constexpr int kUnitsPerStep = 200;
constexpr int kSteps = 4;

// Called from the initializer list, so that the throw comes before projectFile_ is built: making a
// std::string from a null pointer is undefined behaviour.
const char* Required(const char* path) {
  if (path == nullptr) throw std::invalid_argument("CChkProject needs a project file path");
  return path;
}

}  // namespace

CChkProject::CChkProject(CValidationManager* manager, const char* projectFile,
                         const char* schemaFile)
    : IValidationPlugin(manager), projectFile_(Required(projectFile)) {
  name_ = "ChkProject";
  description_ =
      "Checks that the project file exists, can be accessed and validates against the schema";
  if (schemaFile != nullptr) schemaFile_ = schemaFile;
}

CChkProject::~CChkProject() = default;

int CChkProject::GetTaskCount() { return kSteps * kUnitsPerStep; }

int CChkProject::Validate() {
  int result = ValidateAccess();
  progress_.Fire(kUnitsPerStep);

  const int encoding = ValidateFileEncoding();
  // Keeps the earliest failure: with access at -1 and encoding at 0, the result stays -1.
  if (result == 0) result = encoding;
  progress_.Fire(kUnitsPerStep);

  int xml;
  if (schemaFile_.empty()) {
    Log::Singleton::Instance() << Log::Warning
                               << "XSD schema file not specified; validating XML syntax only\n";
    xml = ValidateXML();
    if (xml != 0) Log::Singleton::Instance() << Log::Error << "XML format error" << std::endl;
  } else {
    xml = ValidateSchema();
  }
  if (result == 0) result = xml;
  progress_.Fire(kUnitsPerStep);

  // The listing parses the file again, so it waits until the XML step has accepted it.
  if (result == 0) result = ValidateURIs();
  progress_.Fire(kUnitsPerStep);
  return result;
}

int CChkProject::ValidateAccess() {
  Log::Singleton::Instance() << "Checking access.\n";
  std::FILE* const file = OpenRegularFile(projectFile_.c_str());
  if (file == nullptr) return -1;
  std::fclose(file);
  return 0;
}

int CChkProject::ValidateFileEncoding() {
  Log::Singleton::Instance() << "Validating file encoding." << std::endl;
  std::FILE* const file = OpenRegularFile(projectFile_.c_str());
  // An unreadable file, or no regular file, is the access step's failure.
  if (file == nullptr) return 0;
  static const unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
  unsigned char head[3];
  int result = 0;
  // The order of the two tests matters. A file of 2 bytes makes fread return 2, which ends the
  // condition before memcmp could read the unset third byte, and the file passes as having no
  // mark.
  if (std::fread(head, 1, sizeof head, file) == sizeof head &&
      std::memcmp(head, kByteOrderMark, sizeof head) == 0) {
    Log::Singleton::Instance() << Log::Error << ShownInReport(projectFile_) << " has BOM."
                               << std::endl;
    result = -1;
  }
  std::fclose(file);
  return result;
}

int CChkProject::ValidateXML() {
  // Declared outside the try block, so that it still lives while the catch block handles an
  // exception from the library.
  const XMLPlatformGuard guard;
  Log::Singleton::Instance() << "Validating XML syntax.\n";
  try {
    return ValidateXMLSyntax(guard, projectFile_.c_str()) ? 0 : -1;
  } catch (...) {
    Log::Singleton::Instance() << report::kFailed;
    return -1;
  }
}

int CChkProject::ValidateSchema() {
  const XMLPlatformGuard guard;
  Log::Singleton::Instance() << "Validating against schema.\n";
  try {
    return ValidateXMLAgainstSchema(guard, schemaFile_.c_str(), projectFile_.c_str()) ? 0 : -1;
  } catch (...) {
    Log::Singleton::Instance() << report::kFailed;
    return -1;
  }
}

int CChkProject::ValidateURIs() {
  const XMLPlatformGuard guard;
  Log::Singleton::Instance() << "Listing used URIs.\n";
  CVector<std::string> uris;
  try {
    // The list is filled before the loop writes its first line, so when this call throws the loop
    // lists nothing.
    ListProjectURIs(guard, projectFile_.c_str(), &uris);
    for (std::size_t i = 0; i < uris.Size(); ++i) {
      Log::Singleton::Instance() << ShownInReport(uris[i]) << "\n";
    }
  } catch (...) {
    return -1;
  }
  return 0;
}

}  // namespace kel4
