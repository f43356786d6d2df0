// IKELInstance: one mounted data-model instance. Its manager is
// IDataModelMgr::GetMgr(instance).
#ifndef KEL_KELINSTANCE_H_
#define KEL_KELINSTANCE_H_

#include "kel/kelunknown.h"

namespace kel4 {

class IKELInstance : public IKELUnknown {
 public:
  // Stops the instance's work; objects stay readable until Terminate.
  virtual void Shutdown() = 0;
  // Releases the instance's resources; true on success.
  virtual bool Terminate() = 0;

 protected:
  ~IKELInstance() = default;
};

KEL4_INTERFACE_NAME(IKELInstance);

}  // namespace kel4

#endif  // KEL_KELINSTANCE_H_
