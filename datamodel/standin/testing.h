// Test controls of the in-memory data-model library: the count of live references,
// a record of calls, and fault injection. For tests only.
//
// Every operation of the library that the system calls (except AddRef and Release)
// passes through one fault point named after it, such as
// "IDataModelMgr::GetObjectsOfKind", "KELHandle::IsValid" or
// "CQueryResult::GetDbObject". A failing call throws ExBase, or returns false where
// the operation returns a bool.
#ifndef DATAMODEL_STANDIN_TESTING_H_
#define DATAMODEL_STANDIN_TESTING_H_

#include <string>
#include <vector>

#include "kel/kelapi.h"

namespace kel4 {
namespace testing {

// References taken (AddRef) and not yet returned (Release), over every interface
// object of the library.
KEL4_API long LiveReferences();

enum class FaultMode {
  kOnce,       // only the nth call fails
  kFromThenOn  // the nth call and every later one fail
};

// The nth call of operation, counted from now, fails.
KEL4_API void FailCall(const std::string& operation, long nth, FaultMode mode = FaultMode::kOnce);
// The nth call of any operation, counted from now, fails.
KEL4_API void FailAnyCall(long nth, FaultMode mode = FaultMode::kOnce);
// Removes every fault and sets the counters and the call record back to empty.
KEL4_API void ClearFaults();
// Calls made through the fault points since the last ClearFaults.
KEL4_API long CallCount();
// Calls that failed by injection since the last ClearFaults.
KEL4_API long FaultsFired();
// Whether calls are recorded in CallLog (off until turned on; ClearFaults keeps it).
KEL4_API void RecordCalls(bool on);
// The names of the calls recorded since the last ClearFaults, in order.
KEL4_API const std::vector<std::string>& CallLog();

}  // namespace testing
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_TESTING_H_
