// CChkKELTermination ("ChkKELTermination"): terminates the run's data-model manager,
// then shuts down and terminates the instance; fails with an Error line when either
// refuses or anything throws. The validation manager keeps its own references until
// the run ends. 100 task units.
#ifndef CHECKS_CHKKELTERMINATION_H_
#define CHECKS_CHKKELTERMINATION_H_

#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkKELTermination : public IValidationPlugin {
 public:
  explicit CChkKELTermination(CValidationManager* manager);
  CChkKELTermination(const CChkKELTermination& other) = default;
  CChkKELTermination& operator=(const CChkKELTermination& other) = default;
  ~CChkKELTermination() override;

  int GetTaskCount() override;
  int Validate() override;
};

}  // namespace kel4

#endif  // CHECKS_CHKKELTERMINATION_H_
