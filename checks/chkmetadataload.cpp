/*
 * Gathers the metadata objects in PreValidate and has the shared load helper load them in
 * Validate, with the task count taken from the same list in between.
 */
#include "checks/chkmetadataload.h"

#include "checks/objectcheck.h"
#include "validation/taskunits.h"

namespace kel4 {
namespace {
constexpr int kUnitsPerObject = 1;
}

CChkMetaDataLoad::CChkMetaDataLoad(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkMetaDataLoad";
  description_ = "Checks that meta data can be loaded";
}

CChkMetaDataLoad::~CChkMetaDataLoad() = default;

void CChkMetaDataLoad::PreValidate() {
  objectcheck::GatherObjectsOfKind(*manager_, kMetaData, results_);
}

int CChkMetaDataLoad::GetTaskCount() { return TaskUnits(results_.size(), kUnitsPerObject); }

int CChkMetaDataLoad::Validate() {
  // IMetaData is the interface the objects are handled as, so it has to fit the kMetaData kind
  // gathered in PreValidate.
  return objectcheck::LoadEveryObject<IMetaData>(
      *this, progress_, results_, kUnitsPerObject,
      "Invalid KEL manager (could not test metadata loading)\n");
}

void CChkMetaDataLoad::PostValidate() { results_.clear(); }

}  // namespace kel4
