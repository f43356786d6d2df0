// Inner classes of the in-memory data-model library.
//
// A Database owns every interface object of one instance. Each interface object
// counts its own references and reports them to its database; the database deletes
// itself, with everything it owns, when the last reference to any of its objects is
// released. Parsed queries are the exception: each lives as long as its references.
#ifndef DATAMODEL_STANDIN_DATABASEIMPL_H_
#define DATAMODEL_STANDIN_DATABASEIMPL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/standin/database.h"
#include "datamodel/standin/faults.h"
#include "kel/kel.h"

namespace kel4 {
namespace standin {

class Database;

// Reference counting of one interface object of a database.
template <class I>
class Counted : public I {
 public:
  explicit Counted(Database& database) : database_(database) {}
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  virtual ~Counted() = default;

  long AddRef() override;
  long Release() override;
  kelResult QueryInterface(const TovUID& iid, void** out) override;

  Database& database() const { return database_; }

 protected:
  // Whether the object deletes itself when its last reference goes.
  virtual bool OwnsItself() const { return false; }

 private:
  Database& database_;
  long references_ = 0;
};

// One database object with its interface.
class ObjectBase {
 public:
  virtual ~ObjectBase() = default;
  virtual IDbObject* Interface() = 0;
};

template <class I>
class ObjectImpl : public ObjectBase, public Counted<I> {
 public:
  ObjectImpl(Database& database, int index) : Counted<I>(database), index_(index) {}
  IDbObject* Interface() override { return this; }

 protected:
  int index_;
};

class MetaDataImpl final : public ObjectImpl<IMetaData> {
 public:
  using ObjectImpl::ObjectImpl;
  KELHandle<IAsset> GetOwner() override;
};

class SourceImpl final : public Counted<IMultiFileDataSource> {
 public:
  SourceImpl(Database& database, int index) : Counted(database), index_(index) {}
  kelResult QueryInterface(const TovUID& iid, void** out) override;
  std::string GetSourceName(const KELHandle<IDbObject>& object) override;
  void GetFileNames(std::list<std::string>& names) override;
  int GetLineNumber(const KELHandle<IDbObject>& object) override;

 private:
  int index_;
};

using Predicate = std::function<bool(const ObjectSpec&)>;

class QueryImpl final : public Counted<IQuery> {
 public:
  QueryImpl(Database& database, Predicate predicate)
      : Counted(database), predicate_(std::move(predicate)) {}
  const Predicate& predicate() const { return predicate_; }

 protected:
  bool OwnsItself() const override { return true; }

 private:
  Predicate predicate_;
};

class MigrationImpl final : public Counted<IMigrationManager> {
 public:
  using Counted::Counted;
  bool IsMigrationEnabled() override;
};

class ManagerImpl final : public Counted<IDataModelMgr> {
 public:
  using Counted::Counted;
  KELPtr<IQuery> ParseQuery(const std::string& text) override;
  void ExecuteQuery(const std::string& text, std::vector<CQueryResult>* results,
                    bool includeVolatile) override;
  void ExecuteQuery(const KELPtr<IQuery>& query, int kindMask, std::vector<CQueryResult>* results,
                    bool includeVolatile) override;
  void GetObjectsOfKind(int kindMask, std::vector<CQueryResult>* results,
                        bool includeVolatile) override;
  ConstIterator<KELPtr<IDataSource>> GetDataSources() override;
  KELPtr<IDataSource> GetVolatileDataSource() override;
  KELPtr<IMigrationManager> GetMigrationManager() override;
  bool Terminate() override;

 private:
  // Throws when the manager has been terminated.
  void Working() const;
  void List(int kindMask, const Predicate& predicate, std::vector<CQueryResult>* results,
            bool includeVolatile) const;
};

class InstanceImpl final : public Counted<IKELInstance> {
 public:
  using Counted::Counted;
  void Shutdown() override;
  bool Terminate() override;
};

class Database {
 public:
  explicit Database(const DatabaseSpec& spec);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The database whose handles carry number; null when there is none.
  static Database* Find(int number);

  void Hold() { ++holds_; }
  void Drop() {
    if (--holds_ == 0) delete this;
  }

  int number() const { return number_; }
  DatabaseSpec& spec() { return spec_; }
  InstanceState& state() { return state_; }
  InstanceImpl& instance() { return instance_; }
  ManagerImpl* manager() { return manager_.get(); }
  MigrationImpl* migration() { return migration_.get(); }

  // The object at index when it is of one of the kinds; else null.
  ObjectSpec* ObjectOfKind(int index, int kinds);
  ObjectBase& ObjectInterface(int index) { return *objects_[index]; }
  // The data source at index; null when there is none.
  SourceImpl* Source(int index);

 private:
  int number_;
  DatabaseSpec spec_;
  InstanceState state_;
  long holds_ = 0;
  InstanceImpl instance_;
  std::unique_ptr<ManagerImpl> manager_;
  std::unique_ptr<MigrationImpl> migration_;
  std::vector<std::unique_ptr<SourceImpl>> sources_;
  std::vector<std::unique_ptr<ObjectBase>> objects_;
};

template <class I>
long Counted<I>::AddRef() {
  CountReference(1);
  database_.Hold();
  return ++references_;
}

template <class I>
long Counted<I>::Release() {
  const long left = --references_;
  Database& database = database_;
  CountReference(-1);
  if (left == 0 && OwnsItself()) delete this;
  database.Drop();
  return left;
}

template <class I>
kelResult Counted<I>::QueryInterface(const TovUID&, void** out) {
  Enter("IKELUnknown::QueryInterface");
  *out = nullptr;
  return kelResult(kKelNoInterface);
}

}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_DATABASEIMPL_H_
