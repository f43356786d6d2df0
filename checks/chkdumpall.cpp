/*
 * Gathers a query result for every kind of object, then walks the list in order and has the
 * manager dump each one. PreValidate has to run first, because the task count and the walk both
 * read the list it fills. Validate empties that list itself, so a second call without another
 * PreValidate dumps nothing.
 */
#include "checks/chkdumpall.h"

#include "checks/objectcheck.h"
#include "validation/taskunits.h"

namespace kel4 {
namespace {
constexpr int kUnitsPerObject = 10;
}

CChkDumpAll::CChkDumpAll(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkDumpAll";
  description_ = "Dumps information on all objects";
}

CChkDumpAll::~CChkDumpAll() = default;

void CChkDumpAll::PreValidate() {
  objectcheck::GatherObjectsOfKind(*manager_, kAllObjects, results_);
}

int CChkDumpAll::GetTaskCount() { return TaskUnits(results_.size(), kUnitsPerObject); }

int CChkDumpAll::Validate() {
  int result = 0;
  if (objectcheck::MissingManager(*manager_, "Invalid KEL manager (could not perform dump)\n")) {
    result = -1;
  } else {
    // No per-object guard: the first failing dump ends the dumping.
    result = objectcheck::Guarded([&] {
      for (const CQueryResult& each : results_) {
        KELHandle<IDbObject> object = each.GetDbObject();
        manager_->DumpDBObjectInfo(object);
        // Fired after the dump, so an object whose dump throws reports no units.
        progress_.Fire(kUnitsPerObject);
      }
      return 0;
    });
  }
  results_.clear();
  return result;
}

void CChkDumpAll::PostValidate() { results_.clear(); }

}  // namespace kel4
