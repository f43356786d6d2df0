// CChkMetaDataOwner ("ChkMetaDataOwner"): every metadata object must name a valid
// value type and a valid owner asset; each one that does not is reported and dumped.
// Needs the run's data-model manager. 10 task units per object.
#ifndef CHECKS_CHKMETADATAOWNER_H_
#define CHECKS_CHKMETADATAOWNER_H_

#include <vector>

#include "kel/queryresult.h"
#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkMetaDataOwner : public IValidationPlugin {
 public:
  explicit CChkMetaDataOwner(CValidationManager* manager);
  CChkMetaDataOwner(const CChkMetaDataOwner& other) = default;
  CChkMetaDataOwner& operator=(const CChkMetaDataOwner& other) = default;
  ~CChkMetaDataOwner() override;

  void PreValidate() override;
  int GetTaskCount() override;
  int Validate() override;
  void PostValidate() override;

 private:
  std::vector<CQueryResult> results_;
};

}  // namespace kel4

#endif  // CHECKS_CHKMETADATAOWNER_H_
