/*
 * Gathers the type assets in PreValidate and passes that list to the shared load helper in
 * Validate, so the task count and the loading cover the same objects.
 */
#include "checks/chktypeload.h"

#include "checks/objectcheck.h"
#include "validation/taskunits.h"

namespace kel4 {
namespace {
constexpr int kUnitsPerObject = 15;
}

CChkTypeLoad::CChkTypeLoad(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkTypeLoad";
  description_ = "Checks that types can be loaded";
}

CChkTypeLoad::~CChkTypeLoad() = default;

void CChkTypeLoad::PreValidate() {
  objectcheck::GatherObjectsOfKind(*manager_, kTypeAssets, results_);
}

int CChkTypeLoad::GetTaskCount() { return TaskUnits(results_.size(), kUnitsPerObject); }

int CChkTypeLoad::Validate() {
  // The interface named here has to fit the kTypeAssets kind gathered in PreValidate.
  return objectcheck::LoadEveryObject<ITypeAsset>(
      *this, progress_, results_, kUnitsPerObject,
      "Invalid KEL manager (could not test type loading)\n");
}

void CChkTypeLoad::PostValidate() { results_.clear(); }

}  // namespace kel4
