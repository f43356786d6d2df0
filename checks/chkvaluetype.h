// CChkValueType ("ChkValueType"): every value asset and every metadata object must
// name a valid value type; each one that does not is reported and dumped. Needs the
// run's data-model manager. 1 task unit per object.
#ifndef CHECKS_CHKVALUETYPE_H_
#define CHECKS_CHKVALUETYPE_H_

#include <vector>

#include "kel/queryresult.h"
#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkValueType : public IValidationPlugin {
 public:
  explicit CChkValueType(CValidationManager* manager);
  CChkValueType(const CChkValueType& other) = default;
  CChkValueType& operator=(const CChkValueType& other) = default;
  ~CChkValueType() override;

  void PreValidate() override;
  int GetTaskCount() override;
  int Validate() override;
  void PostValidate() override;

 private:
  std::vector<CQueryResult> values_;
  std::vector<CQueryResult> metadata_;
};

}  // namespace kel4

#endif  // CHECKS_CHKVALUETYPE_H_
