/*
 * Collects file paths from the data sources, validates them one after another and folds the
 * outcomes into a single 0 or -1. The list files_ carries the work between the calls: PreValidate
 * has to fill it before GetTaskCount and Validate read it, and PostValidate has to empty it before
 * another run, because PreValidate appends. A file that fails is logged and the walk goes on,
 * while an exception ends the walk.
 */
#include "checks/chkkelfiles.h"

#include "checks/xml/parseerrorline.h"
#include "checks/xml/xmlplatformguard.h"
#include "checks/xml/xmlvalidation.h"
#include "kel/base/kelptr.h"
#include "kel/datamodelmgr.h"
#include "kel/datasource.h"
#include "log/logmanager.h"
#include "validation/reporttext.h"
#include "validation/taskunits.h"
#include "validation/validationmanager.h"

namespace kel4 {
namespace {

constexpr int kUnitsPerFile = 35;

// A name holding a NUL byte names no file: as a C string it would name the file its
// first part names.
bool NamesNoFile(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

CChkKELFiles::CChkKELFiles(CValidationManager* manager, const char* schemaFile)
    : IValidationPlugin(manager) {
  name_ = "ChkKELFiles";
  description_ = "Checks that all the KEL files in the database validate against the schema";
  if (schemaFile != nullptr) schemaFile_ = schemaFile;
}

CChkKELFiles::~CChkKELFiles() = default;

void CChkKELFiles::PreValidate() {
  IDataModelMgr* const dataModel = manager_->GetManager().GetPointeeNotNull();
  ConstIterator<KELPtr<IDataSource>> sources = dataModel->GetDataSources();
  while (!sources.AtEnd()) {
    // A source that does not convert to a multi-file source leaves this pointer null and adds no
    // paths.
    const KELPtr<IMultiFileDataSource> files(*sources.Current());
    if (files) files->GetFileNames(files_);
    sources.Next();
  }
}

int CChkKELFiles::GetTaskCount() { return TaskUnits(files_.size(), kUnitsPerFile); }

int CChkKELFiles::Validate() {
  int result = 0;
  // One guard serves the whole loop; both validation functions take it as an argument.
  const XMLPlatformGuard guard;
  const bool syntaxOnly = schemaFile_.empty();
  if (syntaxOnly) {
    Log::Singleton::Instance() << Log::Warning
                               << "XSD schema file not specified; validating XML syntax only\n";
  }
  try {
    for (const std::string& path : files_) {
      bool valid;
      if (NamesNoFile(path)) {
        // Shown before it is cut at the NUL byte.
        WriteParseErrorLine(ShownInReport(path).c_str(), 0, "the file name holds a NUL byte");
        valid = false;
      } else {
        valid = syntaxOnly ? ValidateXMLSyntax(guard, path.c_str())
                           : ValidateXMLAgainstSchema(guard, schemaFile_.c_str(), path.c_str());
      }
      if (!valid) {
        Log::Singleton::Instance()
            << Log::Error << "************* Error: File " << ShownInReport(path)
            << " failed to validate" << (syntaxOnly ? "" : " to the schema") << "\n\n";
        // Nothing sets this back to 0, so a later file that passes cannot hide an earlier failure.
        result = -1;
      }
      // Fired for a failed file too: a finished walk over 3 files reports 3 * 35 = 105 units.
      progress_.Fire(kUnitsPerFile);
    }
  } catch (...) {
    // The walk ended early: the files after this one were not validated.
    result = -1;
  }
  return result;
}

void CChkKELFiles::PostValidate() { files_.clear(); }

}  // namespace kel4
