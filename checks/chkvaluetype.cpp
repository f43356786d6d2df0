/*
 * Gathers value assets and metadata into two lists and requires a valid value type of each object
 * in them. The lists stay apart because each is walked through its own interface, yet both walks
 * share one result. PreValidate has to fill them before the task count is asked for.
 */
#include "checks/chkvaluetype.h"

#include "checks/objectcheck.h"
#include "validation/taskunits.h"

namespace kel4 {

CChkValueType::CChkValueType(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkValueType";
  description_ = "Checks that types used in valueAssets and metaData exist";
}

CChkValueType::~CChkValueType() = default;

void CChkValueType::PreValidate() {
  objectcheck::GatherObjectsOfKind(*manager_, kValueAssets, values_);
  objectcheck::GatherObjectsOfKind(*manager_, kMetaData, metadata_);
}

// One unit per object over both lists: 30 value assets and 12 metadata objects give 42.
int CChkValueType::GetTaskCount() { return TaskUnits(values_.size() + metadata_.size(), 1); }

int CChkValueType::Validate() {
  if (objectcheck::MissingManager(*manager_, "Invalid KEL manager (could not check types)\n")) {
    return -1;
  }
  return objectcheck::Guarded([&] {
    int result = 0;
    objectcheck::ForEachObject<IValueAsset>(*this, progress_, values_, 1, result, [](auto& value) {
      objectcheck::RequireValueType(value, "Invalid type\n");
      return true;
    });
    // Begins only after the first walk returns; an exception leaving that walk skips the metadata.
    objectcheck::ForEachObject<IMetaData>(*this, progress_, metadata_, 1, result, [](auto& meta) {
      objectcheck::RequireValueType(meta, "Invalid type\n");
      return true;
    });
    return result;
  });
}

void CChkValueType::PostValidate() {
  values_.clear();
  metadata_.clear();
}

}  // namespace kel4
