// Copy and assignment of a query result. Copying takes one more reference to the
// result's data source; assignment resets it to the source's.
//
// Included by kel/queryresult.h.
#ifndef KEL_BASE_QUERYRESULTCOPY_H_
#define KEL_BASE_QUERYRESULTCOPY_H_

#include <algorithm>

#include "kel/queryresult.h"

namespace kel4 {

inline CQueryResult::CQueryResult(const CQueryResult& other)
    : source_(other.source_), name_(other.name_) {
  std::copy(other.header_, other.header_ + 12, header_);
  std::copy(other.trailer_, other.trailer_ + 4, trailer_);
}

inline CQueryResult& CQueryResult::operator=(const CQueryResult& other) {
  if (this == &other) return *this;
  source_.Reset(other.source_.Get());
  std::copy(other.header_, other.header_ + 12, header_);
  name_ = other.name_;
  std::copy(other.trailer_, other.trailer_ + 4, trailer_);
  return *this;
}

}  // namespace kel4

#endif  // KEL_BASE_QUERYRESULTCOPY_H_
