// CChkValueLoad ("ChkValueLoad"): loads every value asset outside the volatile data
// source, after testing that it names a valid value type. A value asset that fails
// is dumped; a handle that is not valid ends the check. Needs the run's data-model
// manager. 50 task units per value asset.
#ifndef CHECKS_CHKVALUELOAD_H_
#define CHECKS_CHKVALUELOAD_H_

#include <vector>

#include "kel/queryresult.h"
#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkValueLoad : public IValidationPlugin {
 public:
  explicit CChkValueLoad(CValidationManager* manager);
  CChkValueLoad(const CChkValueLoad& other) = default;
  CChkValueLoad& operator=(const CChkValueLoad& other) = default;
  ~CChkValueLoad() override;

  void PreValidate() override;
  int GetTaskCount() override;
  int Validate() override;
  void PostValidate() override;

 private:
  std::vector<CQueryResult> results_;
};

}  // namespace kel4

#endif  // CHECKS_CHKVALUELOAD_H_
