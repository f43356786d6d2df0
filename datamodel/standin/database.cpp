// The instance, its manager, data sources, migration manager and queries.
#include <map>

#include "datamodel/standin/databaseimpl.h"

namespace kel4 {
namespace standin {
namespace {

// Builds a database in memory from a DatabaseSpec and answers its instance, manager, data source,
// migration and query calls from it. The constructor makes interface objects whose positions match
// the spec's lists and registers the database under a number, so a handle's number and index lead
// back to an entry. Query text is parsed into a predicate, which List applies to the object table
// in order. The Terminate and Shutdown methods set flags in the shared InstanceState, and Working
// turns the manager's flag into an exception. Memory is freed only when the last reference goes.
std::map<int, Database*>& Registry() {
  // Never destroyed: a host may release its last reference while the process exits.
  static std::map<int, Database*>* const databases = new std::map<int, Database*>;
  return *databases;
}

// Starts at 1 because a default handle carries instance 0, as does InstanceNumber's answer for no
// database; neither may match a real one.
int next_number = 1;

// "NAME" or "NOT(condition)".
Predicate ParseCondition(const std::string& text) {
  static const std::string kNot = "NOT(";
  // Strips one NOT and recurses, so negations nest. "NOT(USES_LATEST_TYPE)" has 21 characters:
  // dropping 4 in front and 1 at the end leaves the 16 of the inner name. "NOT()" leaves an empty
  // condition, which matches no name and throws.
  if (text.compare(0, kNot.size(), kNot) == 0 && text.size() > kNot.size() && text.back() == ')') {
    Predicate inner = ParseCondition(text.substr(kNot.size(), text.size() - kNot.size() - 1));
    return [inner](const ObjectSpec& o) { return !inner(o); };
  }
  if (text == "IS_METADATA")
    return [](const ObjectSpec& o) { return o.kind == ObjectKind::kMetaData; };
  if (text == "IS_LOADED") return [](const ObjectSpec& o) { return o.loaded; };
  if (text == "USES_LATEST_TYPE") return [](const ObjectSpec& o) { return o.usesLatestType; };
  throw ExBase("unknown query condition: " + text);
}

const std::string kSelect = "select object where ";

// "select object where condition".
Predicate ParseSelect(const std::string& text) {
  // The match is exact, including case and the final space; a text shorter than the prefix
  // compares unequal and throws too.
  if (text.compare(0, kSelect.size(), kSelect) != 0) throw ExBase("unknown query: " + text);
  return ParseCondition(text.substr(kSelect.size()));
}

}  // namespace

// The new database has no holds yet, so its creator must take a reference for the counting to end
// in deletion.
Database::Database(const DatabaseSpec& spec)
    : number_(next_number++), spec_(spec), instance_(*this) {
  if (spec_.hasManager) manager_ = std::make_unique<ManagerImpl>(*this);
  if (spec_.hasMigrationManager) migration_ = std::make_unique<MigrationImpl>(*this);
  for (std::size_t i = 0; i < spec_.sources.size(); ++i) {
    sources_.push_back(std::make_unique<SourceImpl>(*this, static_cast<int>(i)));
  }
  // Each entry adds one object in spec order, which keeps objects_[i] paired with
  // spec_.objects[i]. A new kind needs its own case, since a skipped entry would shift all later
  // ones.
  for (std::size_t i = 0; i < spec_.objects.size(); ++i) {
    const int index = static_cast<int>(i);
    switch (spec_.objects[i].kind) {
      case ObjectKind::kType:
        objects_.push_back(std::make_unique<ObjectImpl<ITypeAsset>>(*this, index));
        break;
      case ObjectKind::kValue:
        objects_.push_back(std::make_unique<ObjectImpl<IValueAsset>>(*this, index));
        break;
      case ObjectKind::kMetaData:
        objects_.push_back(std::make_unique<MetaDataImpl>(*this, index));
        break;
    }
  }
  Registry()[number_] = this;
}

// Once erased, the number of a leftover handle finds null instead of a dead database.
Database::~Database() { Registry().erase(number_); }

Database* Database::Find(int number) {
  const auto found = Registry().find(number);
  return found == Registry().end() ? nullptr : found->second;
}

ObjectSpec* Database::ObjectOfKind(int index, int kinds) {
  // The negative test comes first: -1, the index of an empty handle or absent reference, would
  // become a huge value in the unsigned cast.
  if (index < 0 || static_cast<std::size_t>(index) >= spec_.objects.size()) return nullptr;
  ObjectSpec& object = spec_.objects[index];
  // Kinds are single bits, so a mask can accept several: a value asset (2) passes mask 3, metadata
  // (4) does not.
  return (static_cast<int>(object.kind) & kinds) != 0 ? &object : nullptr;
}

SourceImpl* Database::Source(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= sources_.size()) return nullptr;
  return sources_[index].get();
}

KELHandle<IAsset> MetaDataImpl::GetOwner() {
  Enter("IMetaData::GetOwner");
  const int owner = database().spec().objects[index_].owner;
  // An owner index that is out of range or names metadata becomes -1, so the handle is invalid but
  // still carries this instance's number.
  const bool isAsset = database().ObjectOfKind(owner, KELHandleKind<IAsset>::value) != nullptr;
  return KELHandle<IAsset>(isAsset ? owner : -1, database().number());
}

kelResult SourceImpl::QueryInterface(const TovUID& iid, void** out) {
  Enter("IKELUnknown::QueryInterface");
  // The class always implements the multi-file interface, but the spec decides whether a source
  // admits to it.
  const bool offered =
      database().spec().sources[index_].multiFile && iid == IMultiFileDataSource::GetIID();
  *out = offered ? static_cast<IMultiFileDataSource*>(this) : nullptr;
  return kelResult(offered ? 0 : kKelNoInterface);
}

std::string SourceImpl::GetSourceName(const KELHandle<IDbObject>&) {
  Enter("IDataSource::GetSourceName");
  return database().spec().sources[index_].name;
}

void SourceImpl::GetFileNames(std::list<std::string>& names) {
  Enter("IMultiFileDataSource::GetFileNames");
  const std::vector<std::string>& files = database().spec().sources[index_].files;
  names.insert(names.end(), files.begin(), files.end());
}

int SourceImpl::GetLineNumber(const KELHandle<IDbObject>& object) {
  Enter("IMultiFileDataSource::GetLineNumber");
  // Cache indexes repeat between instances, so an index from another instance could name an
  // unrelated object here.
  if (object.GetInstance() != database().number()) return 0;
  const ObjectSpec* spec = database().ObjectOfKind(object.GetCacheIndex(), 7);
  return spec != nullptr && spec->source == index_ ? spec->line : 0;
}

bool MigrationImpl::IsMigrationEnabled() {
  if (Failing("IMigrationManager::IsMigrationEnabled")) return false;
  return database().spec().migrationEnabled;
}

// Called by the manager's queries, listings and getters before they do any work. Terminate does
// not call it, so it can be repeated.
void ManagerImpl::Working() const {
  if (database().state().managerTerminated) throw ExBase("data-model manager is terminated");
}

void ManagerImpl::List(int kindMask, const Predicate& predicate, std::vector<CQueryResult>* results,
                       bool includeVolatile) const {
  DatabaseSpec& spec = database().spec();
  for (std::size_t i = 0; i < spec.objects.size(); ++i) {
    const ObjectSpec& object = spec.objects[i];
    if ((static_cast<int>(object.kind) & kindMask) == 0 || !predicate(object)) continue;
    // The test for >= 0 matters: without a volatile source both indexes can be -1, and objects
    // with no data source would be dropped as volatile.
    if (!includeVolatile && spec.volatileSource >= 0 && object.source == spec.volatileSource)
      continue;
    // The table position i becomes the cache index of the result's handle. An object without a
    // source gets a null source pointer.
    results->emplace_back(KELPtr<IDataSource>(database().Source(object.source)),
                          database().number(), static_cast<int>(i), object.name);
  }
}

KELPtr<IQuery> ManagerImpl::ParseQuery(const std::string& text) {
  Enter("IDataModelMgr::ParseQuery");
  Working();
  const bool whole = text.compare(0, kSelect.size(), kSelect) == 0;
  // No owner is kept for the query: QueryImpl deletes itself when its last reference is released.
  // Until then its references also hold the database.
  return KELPtr<IQuery>(
      new QueryImpl(database(), whole ? ParseSelect(text) : ParseCondition(text)));
}

void ManagerImpl::ExecuteQuery(const std::string& text, std::vector<CQueryResult>* results,
                               bool includeVolatile) {
  Enter("IDataModelMgr::ExecuteQuery");
  Working();
  List(7, ParseSelect(text), results, includeVolatile);
}

void ManagerImpl::ExecuteQuery(const KELPtr<IQuery>& query, int kindMask,
                               std::vector<CQueryResult>* results, bool includeVolatile) {
  Enter("IDataModelMgr::ExecuteQuery");
  Working();
  // Only the predicate is taken from the query, and it captures nothing of its database, so a
  // query parsed by another instance runs over this one's objects.
  const QueryImpl* parsed = dynamic_cast<const QueryImpl*>(query.GetPointeeNotNull());
  if (parsed == nullptr) throw ExBase("not a query of this library");
  List(kindMask, parsed->predicate(), results, includeVolatile);
}

void ManagerImpl::GetObjectsOfKind(int kindMask, std::vector<CQueryResult>* results,
                                   bool includeVolatile) {
  Enter("IDataModelMgr::GetObjectsOfKind");
  Working();
  List(
      kindMask, [](const ObjectSpec&) { return true; }, results, includeVolatile);
}

ConstIterator<KELPtr<IDataSource>> ManagerImpl::GetDataSources() {
  Enter("IDataModelMgr::GetDataSources");
  Working();
  std::vector<KELPtr<IDataSource>> sources;
  for (std::size_t i = 0; i < database().spec().sources.size(); ++i) {
    sources.emplace_back(database().Source(static_cast<int>(i)));
  }
  return ConstIterator<KELPtr<IDataSource>>(std::move(sources));
}

KELPtr<IDataSource> ManagerImpl::GetVolatileDataSource() {
  Enter("IDataModelMgr::GetVolatileDataSource");
  Working();
  return KELPtr<IDataSource>(database().Source(database().spec().volatileSource));
}

KELPtr<IMigrationManager> ManagerImpl::GetMigrationManager() {
  Enter("IDataModelMgr::GetMigrationManager");
  Working();
  return KELPtr<IMigrationManager>(database().migration());
}

bool ManagerImpl::Terminate() {
  // On this path the flag stays unset and the manager goes on accepting work.
  if (Failing("IDataModelMgr::Terminate")) return false;
  database().state().managerTerminated = true;
  return true;
}

void InstanceImpl::Shutdown() {
  Enter("IKELInstance::Shutdown");
  database().state().shutDown = true;
}

bool InstanceImpl::Terminate() {
  if (Failing("IKELInstance::Terminate")) return false;
  // Records the state without freeing anything; the database stays until its references are gone.
  database().state().terminated = true;
  return true;
}

namespace {

// The cast gives null both for a null instance and for an IKELInstance of another implementation.
Database* DatabaseOf(const KELPtr<IKELInstance>& instance) {
  InstanceImpl* impl = dynamic_cast<InstanceImpl*>(instance.Get());
  return impl == nullptr ? nullptr : &impl->database();
}

}  // namespace

KELPtr<IKELInstance> CreateInstance(const DatabaseSpec& spec) {
  // Nothing else owns the database: the returned pointer's reference is its first hold, and Drop
  // deletes it when the count returns to zero.
  Database* database = new Database(spec);
  return KELPtr<IKELInstance>(&database->instance());
}

int InstanceNumber(const KELPtr<IKELInstance>& instance) {
  Database* database = DatabaseOf(instance);
  return database == nullptr ? 0 : database->number();
}

InstanceState GetState(const KELPtr<IKELInstance>& instance) {
  Database* database = DatabaseOf(instance);
  return database == nullptr ? InstanceState() : database->state();
}

}  // namespace standin

KELPtr<IDataModelMgr> IDataModelMgr::GetMgr(const KELPtr<IKELInstance>& instance) {
  standin::Enter("IDataModelMgr::GetMgr");
  standin::InstanceImpl* impl = dynamic_cast<standin::InstanceImpl*>(instance.Get());
  return KELPtr<IDataModelMgr>(impl == nullptr ? nullptr : impl->database().manager());
}

const TovUID& IMultiFileDataSource::GetIID() {
  static const TovUID iid = [] {
    TovUID uid;
    TovUID::Parse("{6d7f1a52-3c1e-4b8a-9f0d-2e5b7c4a1d90}", &uid);
    return uid;
  }();
  return iid;
}

}  // namespace kel4
