// CChkTypeLoad ("ChkTypeLoad"): loads every type asset outside the volatile data
// source. A type asset that fails to load is dumped; a handle that is not valid ends
// the check. Needs the run's data-model manager. 15 task units per type asset.
#ifndef CHECKS_CHKTYPELOAD_H_
#define CHECKS_CHKTYPELOAD_H_

#include <vector>

#include "kel/queryresult.h"
#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkTypeLoad : public IValidationPlugin {
 public:
  explicit CChkTypeLoad(CValidationManager* manager);
  CChkTypeLoad(const CChkTypeLoad& other) = default;
  CChkTypeLoad& operator=(const CChkTypeLoad& other) = default;
  ~CChkTypeLoad() override;

  void PreValidate() override;
  int GetTaskCount() override;
  int Validate() override;
  void PostValidate() override;

 private:
  std::vector<CQueryResult> results_;
};

}  // namespace kel4

#endif  // CHECKS_CHKTYPELOAD_H_
