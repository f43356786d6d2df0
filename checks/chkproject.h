// CChkProject ("ChkProject"): examines one project file in four steps: it is a
// regular file that can be opened for reading; it does not begin with the UTF-8
// byte-order mark; it is well-formed XML, or valid against an XSD schema when one is
// given; and the URIs it names are listed in the report, one per line. The last step
// runs only when the first three passed. The check reads files only, so it can run
// in any stage.
//
// 800 task units: 200 for each step, reported also for a step that is skipped.
#ifndef CHECKS_CHKPROJECT_H_
#define CHECKS_CHKPROJECT_H_

#include <string>

#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkProject : public IValidationPlugin {
 public:
  // Examines the project file at projectFile (required: a null pointer throws
  // std::invalid_argument), against the schema at schemaFile; a null or empty
  // schemaFile checks the XML syntax only.
  CChkProject(CValidationManager* manager, const char* projectFile, const char* schemaFile);
  CChkProject(const CChkProject& other) = default;
  CChkProject& operator=(const CChkProject& other) = default;
  ~CChkProject() override;

  int GetTaskCount() override;
  // 0 when every step that ran passed; else -1, with the failing step's own line
  // where it has one.
  int Validate() override;

 private:
  // Each step: 0 passed, -1 failed.
  int ValidateAccess();
  int ValidateFileEncoding();
  int ValidateXML();
  int ValidateSchema();
  int ValidateURIs();

  std::string projectFile_;
  std::string schemaFile_;
};

}  // namespace kel4

#endif  // CHECKS_CHKPROJECT_H_
