// CQueryResult: one result of a query or kind listing: an object and its data source.
// The library fills std::vector<CQueryResult> lists; copy and assignment are inline
// (kel/base/queryresultcopy.h), the rest lives in the library.
#ifndef KEL_QUERYRESULT_H_
#define KEL_QUERYRESULT_H_

#include <cstdint>
#include <string>

#include "kel/base/kelptr.h"
#include "kel/datasource.h"
#include "kel/kelapi.h"
#include "kel/kelhandle.h"

namespace kel4 {

class KEL4_API CQueryResult {
 public:
  // The result for the object at cacheIndex of an instance, from source.
  CQueryResult(const KELPtr<IDataSource>& source, int instance, int cacheIndex,
               const std::string& name);
  CQueryResult(const CQueryResult& other);
  CQueryResult& operator=(const CQueryResult& other);
  virtual ~CQueryResult();

  virtual KELHandle<IDbObject> GetDbObject() const;
  virtual KELPtr<IDataSource> GetDataSource() const;

 private:
  KELPtr<IDataSource> source_;
  std::int32_t header_[12];
  std::string name_;
  std::int32_t trailer_[4];
};

}  // namespace kel4

#include "kel/base/queryresultcopy.h"

#endif  // KEL_QUERYRESULT_H_
