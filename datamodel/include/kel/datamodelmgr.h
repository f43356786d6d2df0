// IDataModelMgr: the data-model manager of one instance. It answers queries and kind
// listings, and knows the instance's data sources and its migration state.
//
// Listings and queries append one CQueryResult per matching object to the caller's
// list, in the order of the instance's object table. A query text the manager does
// not understand throws ExBase. Once terminated, the manager refuses further work
// with ExBase.
#ifndef KEL_DATAMODELMGR_H_
#define KEL_DATAMODELMGR_H_

#include <string>
#include <vector>

#include "kel/base/kelptr.h"
#include "kel/constiterator.h"
#include "kel/datasource.h"
#include "kel/kelapi.h"
#include "kel/kelunknown.h"
#include "kel/queryresult.h"

namespace kel4 {

class IKELInstance;

// A parsed query.
class IQuery : public IKELUnknown {
 protected:
  ~IQuery() = default;
};

class IMigrationManager : public IKELUnknown {
 public:
  virtual bool IsMigrationEnabled() = 0;

 protected:
  ~IMigrationManager() = default;
};

// Kind bits of the listings.
enum KELObjectKind { kTypeAssets = 1, kValueAssets = 2, kMetaData = 4, kAllObjects = 7 };

class IDataModelMgr : public IKELUnknown {
 public:
  // The manager of instance; null when the instance is null or has none.
  KEL4_API static KELPtr<IDataModelMgr> GetMgr(const KELPtr<IKELInstance>& instance);

  // Parses a condition such as "NOT(USES_LATEST_TYPE)", or a whole query text.
  virtual KELPtr<IQuery> ParseQuery(const std::string& text) = 0;
  // Runs a query text such as "select object where IS_LOADED".
  virtual void ExecuteQuery(const std::string& text, std::vector<CQueryResult>* results,
                            bool includeVolatile) = 0;
  // Runs a parsed query over the objects of the kinds in kindMask.
  virtual void ExecuteQuery(const KELPtr<IQuery>& query, int kindMask,
                            std::vector<CQueryResult>* results, bool includeVolatile) = 0;
  // Lists every object of the kinds in kindMask.
  virtual void GetObjectsOfKind(int kindMask, std::vector<CQueryResult>* results,
                                bool includeVolatile) = 0;
  virtual ConstIterator<KELPtr<IDataSource>> GetDataSources() = 0;
  // The source of objects that are not persisted; may be null.
  virtual KELPtr<IDataSource> GetVolatileDataSource() = 0;
  virtual KELPtr<IMigrationManager> GetMigrationManager() = 0;
  // Ends the manager's work; true on success.
  virtual bool Terminate() = 0;

 protected:
  ~IDataModelMgr() = default;
};

KEL4_INTERFACE_NAME(IQuery);
KEL4_INTERFACE_NAME(IMigrationManager);
KEL4_INTERFACE_NAME(IDataModelMgr);

}  // namespace kel4

#endif  // KEL_DATAMODELMGR_H_
