// Callbacks: Callback<F> is something an event can invoke; Method<C, F> binds an
// object and one of its member functions. MakeCallback makes a Method held by a
// shared pointer whose deleter, SameOriginDeleter, destroys it as the concrete type,
// by the module that created it, whoever drops the last reference.
//
// A Method does not own its object: remove the callback, or keep the object alive,
// for as long as an event can fire it.
#ifndef KEL_BASE_CALLBACK_H_
#define KEL_BASE_CALLBACK_H_

#include <memory>

namespace kel4 {

template <class F>
class Callback;

// F is the callback's function type, void(Args...).
template <class... Args>
class Callback<void(Args...)> {
 public:
  Callback() = default;
  virtual void Invoke(Args... args) = 0;
  // Whether other is the same callback; decided by this (the stored) callback.
  virtual bool Equals(const Callback* other) const = 0;

 protected:
  ~Callback() = default;
};

template <class C, class F>
class Method;

template <class C, class... Args>
class Method<C, void(Args...)> final : public Callback<void(Args...)> {
 public:
  using Function = void (C::*)(Args...);

  Method(C* object, Function function) : object_(object), function_(function) {}

  void Invoke(Args... args) override { (object_->*function_)(args...); }

  // True for a Method of the same types bound to the same member function and object.
  bool Equals(const Callback<void(Args...)>* other) const override {
    const Method* method = dynamic_cast<const Method*>(other);
    return method != nullptr && method->function_ == function_ && method->object_ == object_;
  }

 private:
  C* object_;
  Function function_;
};

// Deletes a pointer as the type it was made with.
template <class T>
struct SameOriginDeleter {
  void operator()(T* pointer) const { delete pointer; }
};

// A new callback that calls function on object.
template <class C, class... Args>
std::shared_ptr<Callback<void(Args...)>> MakeCallback(void (C::*function)(Args...), C* object) {
  using M = Method<C, void(Args...)>;
  return std::shared_ptr<Callback<void(Args...)>>(new M(object, function), SameOriginDeleter<M>());
}

}  // namespace kel4

#endif  // KEL_BASE_CALLBACK_H_
