// The operations behind handles, and query results.
#include "datamodel/standin/databaseimpl.h"

namespace kel4 {
namespace {

using standin::Database;
using standin::Enter;
using standin::Failing;
using standin::ObjectSpec;

// The object a handle designates when it is of one of the kinds; else null.
ObjectSpec* Find(int kinds, int instance, int cacheIndex) {
  // The instance is looked up afresh on each call, and an unknown one gives null just as a wrong
  // kind does, so callers can't tell the two apart.
  Database* database = Database::Find(instance);
  return database == nullptr ? nullptr : database->ObjectOfKind(cacheIndex, kinds);
}

ObjectSpec* FindObject(int instance, int cacheIndex) {
  return Find(KELHandleKind<IDbObject>::value, instance, cacheIndex);
}

// For operations that must have an object to act on; the plain getters use FindObject instead and
// answer a null with an empty value.
ObjectSpec& Require(int kinds, int instance, int cacheIndex) {
  ObjectSpec* object = Find(kinds, instance, cacheIndex);
  if (object == nullptr) throw ExBase("invalid object handle");
  return *object;
}

}  // namespace

// An injected fault reads as an invalid handle here, where most operations throw through Enter.
bool HandleOps::IsValid(int kinds, int instance, int cacheIndex) {
  if (Failing("KELHandle::IsValid")) return false;
  return Find(kinds, instance, cacheIndex) != nullptr;
}

// Takes cacheIndex before instance, the reverse of the other operations; both are int, so swapped
// arguments still compile. Gives the index back when the object is of one of the kinds, else -1.
int HandleOps::AssignCast(int kinds, int cacheIndex, int instance) {
  Enter("KELHandle::AssignCast");
  return Find(kinds, instance, cacheIndex) != nullptr ? cacheIndex : -1;
}

bool HandleOps::GetFlag(Flag flag, int instance, int cacheIndex) {
  // Indexed by the Flag value, so the names must stand in the order of the enumerators' values; a
  // new flag needs an entry here and a case below.
  static const char* const kNames[] = {"KELHandle::IsTransient", "KELHandle::IsDirty",
                                       "KELHandle::IsLoaded", "KELHandle::IsPersisted",
                                       "KELHandle::IsDeleted"};
  if (Failing(kNames[flag])) return false;
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  if (object == nullptr) return false;
  switch (flag) {
    case kTransient:
      return object->transient;
    case kDirty:
      return object->dirty;
    case kLoaded:
      return object->loaded;
    case kPersisted:
      return object->persisted;
    case kDeleted:
      return object->deleted;
  }
  return false;
}

void HandleOps::Unload(int instance, int cacheIndex) {
  Enter("KELHandle::Unload");
  ObjectSpec& object = Require(KELHandleKind<IDbObject>::value, instance, cacheIndex);
  // Both marks go together: an unloaded object no longer counts as dirty.
  object.loaded = false;
  object.dirty = false;
}

IDbObject* HandleOps::Load(int kinds, int instance, int cacheIndex) {
  Enter("KELHandle::Load");
  ObjectSpec& object = Require(kinds, instance, cacheIndex);
  object.loaded = true;
  // Require has thrown by now if the instance is unknown, so this second lookup is used without a
  // null check.
  return Database::Find(instance)->ObjectInterface(cacheIndex).Interface();
}

KELPtr<IDataSource> HandleOps::GetDataSource(int instance, int cacheIndex) {
  Enter("KELHandle::GetDataSource");
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  // This test also covers the database: an object was found only if its instance was, so the next
  // line may use Find's result directly.
  if (object == nullptr) return KELPtr<IDataSource>();
  return KELPtr<IDataSource>(Database::Find(instance)->Source(object->source));
}

std::string HandleOps::GetName(int instance, int cacheIndex) {
  Enter("KELHandle::GetName");
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  return object == nullptr ? std::string() : object->name;
}

std::string HandleOps::GetURI(int instance, int cacheIndex) {
  Enter("KELHandle::GetURI");
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  return object == nullptr ? std::string() : object->uri;
}

DbObjectId HandleOps::GetDbObjectId(int instance, int cacheIndex) {
  Enter("KELHandle::GetDbObjectId");
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  return object == nullptr ? DbObjectId() : DbObjectId(object->id);
}

VersionId HandleOps::GetVersionId(int instance, int cacheIndex) {
  Enter("KELHandle::GetVersionId");
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  return object == nullptr ? VersionId() : VersionId(object->version);
}

TovUID HandleOps::GetRuntimeTypeId(int instance, int cacheIndex) {
  Enter("KELHandle::GetRuntimeTypeId");
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  return object == nullptr ? TovUID() : object->runtimeType;
}

int HandleOps::GetValueType(int instance, int cacheIndex) {
  Enter("KELHandle::GetValueType");
  const ObjectSpec* object = FindObject(instance, cacheIndex);
  if (object == nullptr) return -1;
  const int type = object->valueType;
  // The stored index counts only if it designates a type in the same instance. Mount resolves type
  // references by id without checking the kind, so with valueType 7 and object 7 not a type, the
  // answer is -1.
  return Find(KELHandleKind<ITypeAsset>::value, instance, type) != nullptr ? type : -1;
}

// The header holds the instance first and the index second; GetDbObject relies on that order.
CQueryResult::CQueryResult(const KELPtr<IDataSource>& source, int instance, int cacheIndex,
                           const std::string& name)
    : source_(source), header_{instance, cacheIndex}, name_(name), trailer_{} {}

CQueryResult::~CQueryResult() = default;

KELHandle<IDbObject> CQueryResult::GetDbObject() const {
  Enter("CQueryResult::GetDbObject");
  // The handle takes the index first, so the header is read backwards: instance 2 and index 5 are
  // stored as {2, 5} and passed as (5, 2).
  return KELHandle<IDbObject>(header_[1], header_[0]);
}

KELPtr<IDataSource> CQueryResult::GetDataSource() const {
  Enter("CQueryResult::GetDataSource");
  // The source given at construction, not one looked up through the object as
  // HandleOps::GetDataSource does.
  return source_;
}

}  // namespace kel4
