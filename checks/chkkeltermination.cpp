/*
 * Takes the KEL down in a fixed order: the data-model manager is terminated, then the instance is
 * shut down, then the instance is terminated. A stage starts only when the one before it went
 * through. A refusal and an exception end alike, in one Error line and -1.
 */
#include "checks/chkkeltermination.h"

#include "kel/kel.h"
#include "log/logmanager.h"
#include "validation/validationmanager.h"

namespace kel4 {
namespace {
constexpr int kUnits = 100;
}

CChkKELTermination::CChkKELTermination(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkKELTermination";
  description_ = "Terminates the KEL instance";
}

CChkKELTermination::~CChkKELTermination() = default;

int CChkKELTermination::GetTaskCount() { return kUnits; }

int CChkKELTermination::Validate() {
  int result = -1;
  const KELPtr<IKELInstance> instance = manager_->GetKELInstance();
  try {
    const KELPtr<IDataModelMgr> model = manager_->GetManager();
    // The thrown pointer only carries control to the catch-all below, which does not look at it.
    if (!model.GetPointeeNotNull()->Terminate()) throw model;
    instance.GetPointeeNotNull()->Shutdown();
    if (!instance.GetPointeeNotNull()->Terminate()) throw instance;
    result = 0;
    progress_.Fire(kUnits);
  } catch (...) {
    // Also after a termination that succeeded, when its progress report threw.
    Log::Singleton::Instance() << Log::Error << "Failed to terminate KEL instance\n";
    result = -1;
  }
  return result;
}

}  // namespace kel4
