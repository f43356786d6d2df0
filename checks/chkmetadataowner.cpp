/*
 * Finds the metadata objects by query, then tests the value type of each and, after that, its
 * owner. PreValidate fills the list that the task count and the walk depend on. A missing manager
 * ends the check before any object is looked at.
 */
#include "checks/chkmetadataowner.h"

#include "checks/objectcheck.h"
#include "validation/taskunits.h"

namespace kel4 {
namespace {
constexpr int kUnitsPerObject = 10;
}

CChkMetaDataOwner::CChkMetaDataOwner(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkMetaDataOwner";
  description_ = "Checks that owners of meta data exist";
}

CChkMetaDataOwner::~CChkMetaDataOwner() = default;

void CChkMetaDataOwner::PreValidate() {
  objectcheck::GatherQuery(*manager_, "select object where IS_METADATA", results_);
}

int CChkMetaDataOwner::GetTaskCount() { return TaskUnits(results_.size(), kUnitsPerObject); }

int CChkMetaDataOwner::Validate() {
  if (objectcheck::MissingManager(*manager_,
                                  "Invalid KEL manager (could not check meta data owners)\n")) {
    return -1;
  }
  return objectcheck::Guarded([&] {
    int result = 0;
    objectcheck::ForEachObject<IMetaData>(
        *this, progress_, results_, kUnitsPerObject, result, [](KELHandle<IMetaData>& meta) {
          // Its result is not used, so a bad type can stop the callback only by throwing, and the
          // owner is then not asked for.
          objectcheck::RequireValueType(meta, "Invalid type. Skipping.\n");
          KELHandle<IDbObject> owner;
          {
            // The inner block releases this pointer before the owner is tested; the owner handle
            // is declared outside so that it outlives it.
            const KELPtr<IMetaData> loaded = meta.operator->();
            owner = loaded.GetPointeeNotNull()->GetOwner();
          }
          if (!owner.IsValid()) {
            Log::Singleton::Instance() << Log::Error << "Invalid Owner\n";
            throw owner;
          }
          return true;
        });
    return result;
  });
}

void CChkMetaDataOwner::PostValidate() { results_.clear(); }

}  // namespace kel4
