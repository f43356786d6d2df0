// KELPtrBase: the null-tested access that every KELPtr offers.
//
// GetPointeeNotNull returns the held interface pointer, or reports and throws
// ExBase::NullPtr when it is null. The exception names the access as
// "kel4::KELPtrBase<class kel4::<interface>>::GetPointeeNotNull", this header and the
// line the data-model library records for it.
#ifndef KEL_BASE_KELPTRBASE_H_
#define KEL_BASE_KELPTRBASE_H_

#include <string>

#include "kel/exbase.h"

namespace kel4 {

// The name of each interface as exceptions give it. Each interface header
// specialises this with KEL4_INTERFACE_NAME.
template <class T>
struct KELInterfaceName;

#define KEL4_INTERFACE_NAME(T)               \
  template <>                                \
  struct KELInterfaceName<T> {               \
    static constexpr const char* value = #T; \
  }

template <class T>
class KELPtrBase {
 public:
  // The held pointer; when it is null, prints the exception's text (unless error
  // reporting is disabled) and throws ExBase::NullPtr. Takes no reference.
  T* GetPointeeNotNull() const {
    if (pointee_ != nullptr) return pointee_;
    const std::string function = std::string("kel4::KELPtrBase<class kel4::") +
                                 KELInterfaceName<T>::value + ">::GetPointeeNotNull";
    if (!DisableErrorReportingGuard::IsErrorReportingDisabled()) {
      PrintDebugString(ExBase::NullPtr(function, __FILE__, kNullPointerLine).ToString());
    }
    throw ExBase::NullPtr(function, __FILE__, kNullPointerLine);
  }

 protected:
  // The line that null-pointer reports of this header carry.
  static constexpr int kNullPointerLine = 102;

  KELPtrBase() = default;
  explicit KELPtrBase(T* pointee) : pointee_(pointee) {}
  ~KELPtrBase() = default;

  T* pointee_ = nullptr;
};

}  // namespace kel4

#endif  // KEL_BASE_KELPTRBASE_H_
