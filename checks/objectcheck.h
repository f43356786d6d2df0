// The pattern the object checks share: query results gathered in PreValidate, a line
// when there is no data-model manager, the volatile test, a per-object guard that
// dumps a failing object and goes on, an outer guard that ends the check, and
// progress after each finished object. Each check's source shows only what is its
// own: the kind it lists, its handle kind, its units and its texts.
#ifndef CHECKS_OBJECTCHECK_H_
#define CHECKS_OBJECTCHECK_H_

#include <string>
#include <type_traits>
#include <vector>

#include "kel/kel.h"
#include "log/logmanager.h"
#include "validation/validationmanager.h"

namespace kel4 {
namespace objectcheck {

// Fills results with every object of the kinds in kindMask, when the manager holds a
// data-model manager; does nothing otherwise.
inline void GatherObjectsOfKind(CValidationManager& manager, int kindMask,
                                std::vector<CQueryResult>& results) {
  const KELPtr<IDataModelMgr> model = manager.GetManager();
  if (model) model.GetPointeeNotNull()->GetObjectsOfKind(kindMask, &results, true);
}

// Fills results with the objects of a query text, when the manager holds a
// data-model manager; does nothing otherwise.
inline void GatherQuery(CValidationManager& manager, const char* query,
                        std::vector<CQueryResult>& results) {
  const KELPtr<IDataModelMgr> model = manager.GetManager();
  if (model) model.GetPointeeNotNull()->ExecuteQuery(query, &results, true);
}

// True, after writing the untyped line, when the manager holds no data-model manager.
inline bool MissingManager(CValidationManager& manager, const char* line) {
  if (manager.GetManager()) return false;
  Log::Singleton::Instance() << line;
  return true;
}

// Whether object belongs to the volatile data source (two missing sources are the same).
template <class T>
bool IsVolatile(const KELPtr<IDataModelMgr>& model, const KELHandle<T>& object) {
  const KELPtr<IDataSource> volatileSource = model.GetPointeeNotNull()->GetVolatileDataSource();
  const KELPtr<IDataSource> source = object.GetDataSource();
  return source == volatileSource;
}

// Writes message as an Error and throws the type handle when object names no valid
// value type.
template <class T>
void RequireValueType(const KELHandle<T>& object, const char* message) {
  const KELHandle<ITypeAsset> type = object.GetValueType();
  if (!type.IsValid()) {
    Log::Singleton::Instance() << Log::Error << message;
    throw type;
  }
}

// Runs the outer guard around body: anything body throws ends the check with -1.
template <class Body>
int Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return -1;
  }
}

// For each result's object, as a handle of kind T: examine(handle) inside the
// per-object guard, whose catch dumps the object and sets result to -1; then
// progress with units. examine returns false to end the loop at once (no progress
// for that object). Anything thrown outside the per-object guard, the dump
// included, leaves to the caller's outer guard.
template <class T, class Examine>
void ForEachObject(IValidationPlugin& check, Event<int>& progress,
                   const std::vector<CQueryResult>& results, int units, int& result,
                   Examine examine) {
  for (const CQueryResult& each : results) {
    KELHandle<T> object = each.GetDbObject();
    try {
      if (!examine(object)) return;
    } catch (...) {
      KELHandle<IDbObject> failed = object;
      check.GetManager()->DumpDBObjectInfo(failed);
      result = -1;
    }
    progress.Fire(units);
  }
}

// The load checks: every object outside the volatile data source is loaded; value
// assets and metadata must name a valid value type first. An object whose handle is
// not valid ends the check.
template <class T>
int LoadEveryObject(IValidationPlugin& check, Event<int>& progress,
                    const std::vector<CQueryResult>& results, int units,
                    const char* missingManagerLine) {
  if (MissingManager(*check.GetManager(), missingManagerLine)) return -1;
  return Guarded([&] {
    const KELPtr<IDataModelMgr> model = check.GetManager()->GetManager();
    int result = 0;
    ForEachObject<T>(check, progress, results, units, result, [&](KELHandle<T>& object) {
      if constexpr (!std::is_same_v<T, ITypeAsset>) {
        RequireValueType(object, "Invalid type. Skipping.\n");
      }
      if (IsVolatile(model, object)) return true;
      if (!object.IsValid()) {
        Log::Singleton::Instance() << Log::Error << "Invalid Handle\n";
        result = -1;
        return false;
      }
      const KELPtr<T> loaded = *object;
      return true;
    });
    return result;
  });
}

}  // namespace objectcheck
}  // namespace kel4

#endif  // CHECKS_OBJECTCHECK_H_
