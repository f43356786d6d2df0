// CChkMetaDataLoad ("ChkMetaDataLoad"): loads every metadata object outside the
// volatile data source, after testing that it names a valid value type. An object
// that fails is dumped; a handle that is not valid ends the check. Needs the run's
// data-model manager. 1 task unit per object.
#ifndef CHECKS_CHKMETADATALOAD_H_
#define CHECKS_CHKMETADATALOAD_H_

#include <vector>

#include "kel/queryresult.h"
#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkMetaDataLoad : public IValidationPlugin {
 public:
  explicit CChkMetaDataLoad(CValidationManager* manager);
  CChkMetaDataLoad(const CChkMetaDataLoad& other) = default;
  CChkMetaDataLoad& operator=(const CChkMetaDataLoad& other) = default;
  ~CChkMetaDataLoad() override;

  void PreValidate() override;
  int GetTaskCount() override;
  int Validate() override;
  void PostValidate() override;

 private:
  std::vector<CQueryResult> results_;
};

}  // namespace kel4

#endif  // CHECKS_CHKMETADATALOAD_H_
