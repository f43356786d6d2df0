/*
 * Lists the loaded objects by query, then walks the list and unloads those outside the volatile
 * data source. The list is fixed in PreValidate, so an object loaded after that is not visited. An
 * exception ends the walk, and objects unloaded before it are not loaded again.
 */
#include "checks/chkunloadall.h"

#include "log/logmanager.h"
#include "validation/taskunits.h"
#include "validation/validationmanager.h"

namespace kel4 {
namespace {
constexpr int kUnitsPerObject = 50;
}

CChkUnloadAll::CChkUnloadAll(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkUnloadAll";
  description_ = "Unloads every loaded object";
}

CChkUnloadAll::~CChkUnloadAll() = default;

void CChkUnloadAll::PreValidate() {
  const KELPtr<IDataModelMgr> model = manager_->GetManager();
  model.GetPointeeNotNull()->ExecuteQuery("select object where IS_LOADED", &results_, true);
}

int CChkUnloadAll::GetTaskCount() { return TaskUnits(results_.size(), kUnitsPerObject); }

int CChkUnloadAll::Validate() {
  // Stays -1 until the whole walk is done, so the catch block has no need to set it.
  int result = -1;
  try {
    const KELPtr<IDataModelMgr> model = manager_->GetManager();
    const KELPtr<IDataSource> volatileSource = model.GetPointeeNotNull()->GetVolatileDataSource();
    int count = 0;
    for (const CQueryResult& each : results_) {
      if (each.GetDataSource() != volatileSource) {
        KELHandle<IDbObject> object = each.GetDbObject();
        // A transient object that is dirty would lose its changes.
        if (!(object.IsTransient() && object.IsDirty())) object.Unload();
        ++count;
      }
      // Fired for volatile objects too, because the task count covers the whole list: 5 results
      // with 2 volatile still report 5 x 50 = 250 units.
      progress_.Fire(kUnitsPerObject);
    }
    Log::Singleton::Instance() << count << " (non-volatile) objects unloaded.\n";
    result = 0;
  } catch (...) {
    Log::Singleton::Instance() << Log::Error << "Failed to unload all objects\n";
  }
  return result;
}

void CChkUnloadAll::PostValidate() { results_.clear(); }

}  // namespace kel4
