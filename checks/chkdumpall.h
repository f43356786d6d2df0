// CChkDumpAll ("ChkDumpAll"): writes the dump block of every database object, so
// the report lists the whole database. Fails when there is no data-model manager or
// a dump fails. 10 task units per object.
#ifndef CHECKS_CHKDUMPALL_H_
#define CHECKS_CHKDUMPALL_H_

#include <vector>

#include "kel/queryresult.h"
#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkDumpAll : public IValidationPlugin {
 public:
  explicit CChkDumpAll(CValidationManager* manager);
  CChkDumpAll(const CChkDumpAll& other) = default;
  CChkDumpAll& operator=(const CChkDumpAll& other) = default;
  ~CChkDumpAll() override;

  void PreValidate() override;
  int GetTaskCount() override;
  int Validate() override;
  void PostValidate() override;

 private:
  std::vector<CQueryResult> results_;
};

}  // namespace kel4

#endif  // CHECKS_CHKDUMPALL_H_
