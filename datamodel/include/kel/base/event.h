// Events: an Event announces something to any number of callbacks.
//
// Event<A1, A2, A3, A4> carries the argument types that are not void: Event<int>
// fires callbacks of type Callback<void(int)>, Event<void> callbacks of type
// Callback<void()>. The interface iEvent lets a holder add and remove callbacks but
// not fire. An event shares its callbacks with every other holder of the same shared
// pointers; copying an event copies the list, never a callback.
//
// Not synchronised. A callback must not add or remove callbacks of the event that is
// firing it.
#ifndef KEL_BASE_EVENT_H_
#define KEL_BASE_EVENT_H_

#include <memory>
#include <vector>

#include "kel/base/callback.h"

namespace kel4 {

// The callback function type of an event: void of its arguments that are not void.
template <class A1, class A2, class A3, class A4>
struct EventSignature {
  using type = void(A1, A2, A3, A4);
};
template <class A1, class A2, class A3>
struct EventSignature<A1, A2, A3, void> {
  using type = void(A1, A2, A3);
};
template <class A1, class A2>
struct EventSignature<A1, A2, void, void> {
  using type = void(A1, A2);
};
template <class A1>
struct EventSignature<A1, void, void, void> {
  using type = void(A1);
};
template <>
struct EventSignature<void, void, void, void> {
  using type = void();
};

template <class CB>
class iMulticastDelegate {
 public:
  // Appends callback; the same one added twice is called twice.
  virtual void Add(const std::shared_ptr<CB>& callback) = 0;
  // Removes the latest added callback that Equals callback, if any.
  virtual void Remove(const std::shared_ptr<CB>& callback) = 0;

 protected:
  ~iMulticastDelegate() = default;
};

template <class A1 = void, class A2 = void, class A3 = void, class A4 = void>
class iEvent : public iMulticastDelegate<Callback<typename EventSignature<A1, A2, A3, A4>::type>> {
 protected:
  ~iEvent() = default;
};

template <class CB, class A1, class A2, class A3, class A4>
class EventBase : public iEvent<A1, A2, A3, A4> {
 public:
  void Add(const std::shared_ptr<CB>& callback) override { callbacks_.push_back(callback); }

  void Remove(const std::shared_ptr<CB>& callback) override {
    for (auto stored = callbacks_.end(); stored != callbacks_.begin();) {
      --stored;
      if ((*stored)->Equals(callback.get())) {
        callbacks_.erase(stored);
        return;
      }
    }
  }

 protected:
  ~EventBase() = default;

  std::vector<std::shared_ptr<CB>> callbacks_;
};

template <class A1 = void, class A2 = void, class A3 = void, class A4 = void,
          class F = typename EventSignature<A1, A2, A3, A4>::type>
class Event;

template <class A1, class A2, class A3, class A4, class... Args>
class Event<A1, A2, A3, A4, void(Args...)>
    : public EventBase<Callback<void(Args...)>, A1, A2, A3, A4> {
 public:
  // Calls every callback, first added first. An exception from a callback ends the
  // firing; the callbacks after it are not called.
  virtual void Fire(Args... args) {
    for (const auto& callback : this->callbacks_) callback->Invoke(args...);
  }
};

}  // namespace kel4

#endif  // KEL_BASE_EVENT_H_
