// KELPtr<T>: holds one reference-counted data-model interface.
//
// While the held pointer is not null, the KELPtr owns exactly one reference to it:
// storing a pointer calls AddRef on it, letting go calls Release. A pointer handed in
// carries no reference for the KELPtr. Access goes through GetPointeeNotNull
// (operator-> included), so a missing interface surfaces as ExBase::NullPtr.
//
// A KELPtr of one interface can be built from a pointer to another by interface
// query (QueryInterface with the target's GetIID()); the result holds null when the
// source does not offer the interface.
#ifndef KEL_BASE_KELPTR_H_
#define KEL_BASE_KELPTR_H_

#include <type_traits>

#include "kel/base/kelptrbase.h"
#include "kel/base/kelresult.h"

namespace kel4 {

template <class T>
class KELPtr : private KELPtrBase<T> {
  // Sources for the interface query: pointers that do not convert to T* on their own.
  template <class U>
  using IfQueried = std::enable_if_t<!std::is_convertible_v<U*, T*>, int>;

 public:
  using KELPtrBase<T>::GetPointeeNotNull;

  KELPtr() = default;
  KELPtr(T* pointee) : KELPtrBase<T>(pointee) {  // NOLINT: raw pointers convert
    if (pointee != nullptr) pointee->AddRef();
  }
  KELPtr(const KELPtr& other) : KELPtr(other.Get()) {}

  // Interface query of source for T.
  template <class U, IfQueried<U> = 0>
  explicit KELPtr(U* source) : KELPtr(QueryFrom(source, nullptr)) {}
  template <class U, IfQueried<U> = 0>
  explicit KELPtr(const KELPtr<U>& source) : KELPtr(source.Get()) {}

  ~KELPtr() { Reset(nullptr); }

  KELPtr& operator=(const KELPtr& other) {
    Reset(other.Get());
    return *this;
  }

  // Holds pointee instead: a reference is added to it first, then the old one is
  // released. Resetting to the held pointer does nothing.
  void Reset(T* pointee) {
    if (pointee == this->pointee_) return;
    if (pointee != nullptr) pointee->AddRef();
    if (this->pointee_ != nullptr) this->pointee_->Release();
    this->pointee_ = pointee;
  }

  // The held pointer, possibly null; no reference is taken.
  T* Get() const { return this->pointee_; }
  T* operator->() const { return GetPointeeNotNull(); }
  explicit operator bool() const { return this->pointee_ != nullptr; }
  bool operator!() const { return this->pointee_ == nullptr; }
  bool operator==(const KELPtr& other) const { return this->pointee_ == other.pointee_; }
  bool operator!=(const KELPtr& other) const { return this->pointee_ != other.pointee_; }

  // The interface query alone: source's T interface or null, without a reference.
  // When result is given, it receives the query's code (0 when source is null).
  template <class U>
  static T* QueryFrom(U* source, kelResult* result) {
    kelResult code;
    void* queried = nullptr;
    if (source != nullptr) code = source->QueryInterface(T::GetIID(), &queried);
    if (result != nullptr) *result = code;
    return static_cast<T*>(queried);
  }
};

}  // namespace kel4

#endif  // KEL_BASE_KELPTR_H_
