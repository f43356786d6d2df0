// CChkKELFiles ("ChkKELFiles"): validates every data file of the mounted database,
// against the XSD schema given at construction, or for well-formed XML only when
// none is given, and reports every file that fails.
//
// PreValidate lists the files of every multi-file data source of the run's
// data-model manager (a run without one fails there); Validate checks them in that
// order; PostValidate forgets them. A listed name that holds a NUL byte names no
// file and fails, shown with the byte as "%00". 35 task units per file.
#ifndef CHECKS_CHKKELFILES_H_
#define CHECKS_CHKKELFILES_H_

#include <list>
#include <string>

#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkKELFiles : public IValidationPlugin {
 public:
  // Validates against the schema at schemaFile; null or empty checks the syntax only.
  CChkKELFiles(CValidationManager* manager, const char* schemaFile);
  CChkKELFiles(const CChkKELFiles& other) = default;
  CChkKELFiles& operator=(const CChkKELFiles& other) = default;
  ~CChkKELFiles() override;

  // Appends the path of every file of every multi-file data source to the list.
  // Throws ExBase::NullPtr when the validation manager holds no data-model manager.
  void PreValidate() override;
  int GetTaskCount() override;
  // 0 when every listed file validated; -1 when one failed, or when a failure ended
  // the walk before the last file was done.
  int Validate() override;
  // Empties the list.
  void PostValidate() override;

 private:
  std::string schemaFile_;
  std::list<std::string> files_;
};

}  // namespace kel4

#endif  // CHECKS_CHKKELFILES_H_
