// CChkUnloadAll ("ChkUnloadAll"): unloads every loaded object outside the volatile
// data source, except transient objects that are dirty, and reports how many objects
// it went through. Without a data-model manager its PreValidate throws, which fails
// the run. 50 task units per loaded object.
#ifndef CHECKS_CHKUNLOADALL_H_
#define CHECKS_CHKUNLOADALL_H_

#include <vector>

#include "kel/queryresult.h"
#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkUnloadAll : public IValidationPlugin {
 public:
  explicit CChkUnloadAll(CValidationManager* manager);
  CChkUnloadAll(const CChkUnloadAll& other) = default;
  CChkUnloadAll& operator=(const CChkUnloadAll& other) = default;
  ~CChkUnloadAll() override;

  void PreValidate() override;
  int GetTaskCount() override;
  int Validate() override;
  void PostValidate() override;

 private:
  std::vector<CQueryResult> results_;
};

}  // namespace kel4

#endif  // CHECKS_CHKUNLOADALL_H_
