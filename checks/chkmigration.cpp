/*
 * Counts the objects that do not use the latest type, asks the migration manager whether migration
 * is enabled, and judges the count by that answer. Everything happens inside Validate, so no list
 * is gathered beforehand and the task count is a constant. Leftover objects are a failure only
 * when migration is enabled.
 */
#include "checks/chkmigration.h"

#include <cstddef>
#include <vector>

#include "kel/kel.h"
#include "log/logmanager.h"
#include "validation/validationmanager.h"

namespace kel4 {
namespace {
constexpr int kUnits = 55;
}

CChkMigration::CChkMigration(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkMigration";
  description_ = "Checks that migration, if enabled, was properly performed";
}

CChkMigration::~CChkMigration() = default;

int CChkMigration::GetTaskCount() { return kUnits; }

// Without a catch of its own: a missing manager or a failing data model fails the run.
int CChkMigration::Validate() {
  const KELPtr<IDataModelMgr> model = manager_->GetManager();
  std::vector<CQueryResult> remaining;
  {
    const KELPtr<IQuery> query = model.GetPointeeNotNull()->ParseQuery("NOT(USES_LATEST_TYPE)");
    // The mask joins two kinds, so value assets and metadata are counted together in one list.
    model.GetPointeeNotNull()->ExecuteQuery(query, kValueAssets | kMetaData, &remaining, true);
  }
  bool enabled;
  {
    const KELPtr<IMigrationManager> migration = model.GetPointeeNotNull()->GetMigrationManager();
    enabled = migration.GetPointeeNotNull()->IsMigrationEnabled();
  }
  const std::size_t n = remaining.size();
  int result = 0;
  // With 3 objects left, disabled migration gives an Info line and 0, and enabled migration gives
  // an Error line and -1. Enabled with none left writes nothing and gives 0.
  if (!enabled) {
    Log::Singleton::Instance() << Log::Info << "Migration is disabled. " << n
                               << " objects would have been migrated" << std::endl;
  } else if (n > 0) {
    Log::Singleton::Instance() << Log::Error << "Not all objects needing migration were migrated ("
                               << n << " objects remain)" << std::endl;
    result = -1;
  }
  progress_.Fire(kUnits);
  return result;
}

}  // namespace kel4
