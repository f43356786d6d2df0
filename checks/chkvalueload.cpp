/*
 * Gathers the value assets in PreValidate and has the shared load helper load them in Validate,
 * both the task count and the loading working from that one list.
 */
#include "checks/chkvalueload.h"

#include "checks/objectcheck.h"
#include "validation/taskunits.h"

namespace kel4 {
namespace {
constexpr int kUnitsPerObject = 50;
}

CChkValueLoad::CChkValueLoad(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkValueLoad";
  description_ = "Checks that values can be loaded";
}

CChkValueLoad::~CChkValueLoad() = default;

void CChkValueLoad::PreValidate() {
  objectcheck::GatherObjectsOfKind(*manager_, kValueAssets, results_);
}

int CChkValueLoad::GetTaskCount() { return TaskUnits(results_.size(), kUnitsPerObject); }

int CChkValueLoad::Validate() {
  // The interface named here has to fit the kValueAssets kind gathered in PreValidate.
  return objectcheck::LoadEveryObject<IValueAsset>(
      *this, progress_, results_, kUnitsPerObject,
      "Invalid KEL manager (could not test value loading)\n");
}

void CChkValueLoad::PostValidate() { results_.clear(); }

}  // namespace kel4
