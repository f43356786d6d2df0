// Events and callbacks: firing order, removal, equality of methods, copies.
#include "kel/base/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kel/base/callback.h"

namespace {

using kel4::Callback;
using kel4::Event;
using kel4::MakeCallback;
using kel4::Method;
using kel4::SameOriginDeleter;

using IntCallback = std::shared_ptr<Callback<void(int)>>;

// A subscriber that writes each call into a shared record: "<name>:<argument>".
class Listener {
 public:
  Listener(std::vector<std::string>* record, std::string name)
      : record_(record), name_(std::move(name)) {}
  void OnProgress(int done) { record_->push_back(name_ + ":" + std::to_string(done)); }
  // Has the signature of OnProgress on the same class, so a callback to it differs from a Progress
  // callback in the member function alone.
  void OnOther(int done) { record_->push_back(name_ + " other:" + std::to_string(done)); }
  void OnEnd() { record_->push_back(name_ + ":end"); }
  // Writes nothing to the record, so a throwing listener leaves no entry there and shows up only
  // through its exception.
  void Throw(int) { throw std::runtime_error(name_); }

 private:
  std::vector<std::string>* record_;
  std::string name_;
};

// Another class with a member of the same signature.
struct Stranger {
  void OnProgress(int) {}
};

// A callback of another kind that answers Equals with a fixed value.
class FixedAnswer final : public Callback<void(int)> {
 public:
  FixedAnswer(std::vector<std::string>* record, bool answer) : record_(record), answer_(answer) {}
  void Invoke(int done) override { record_->push_back("fixed:" + std::to_string(done)); }
  // Ignores its argument, so whether Remove takes an entry out reveals which side of the
  // comparison was asked.
  bool Equals(const Callback<void(int)>*) const override { return answer_; }

 private:
  std::vector<std::string>* record_;
  bool answer_;
};

// The three listeners write into the one record_, so its order is the order of the calls across
// all of them. Callbacks bind listeners by address; the fixture outlives the events in the test
// bodies, so those addresses stay valid while an event can fire.
class EventTest : public ::testing::Test {
 protected:
  // Makes a new callback object on every call. Passing a fresh one to Remove therefore works
  // through equality of object and member function, not through identity of the pointer.
  IntCallback Progress(Listener& listener) {
    return MakeCallback(&Listener::OnProgress, &listener);
  }

  // Clears the record first, so the result holds this firing alone. It returns a copy, and record_
  // keeps its contents until the next clear.
  std::vector<std::string> Fired(Event<int>& event, int done) {
    record_.clear();
    event.Fire(done);
    return record_;
  }

  std::vector<std::string> record_;
  Listener a_{&record_, "a"};
  Listener b_{&record_, "b"};
  Listener c_{&record_, "c"};
};

using Record = std::vector<std::string>;

TEST_F(EventTest, EmptyEventFiresNothingAndRemovesNothing) {
  Event<int> event;
  event.Remove(Progress(a_));
  EXPECT_EQ(Fired(event, 1), Record{});
  // Adding after the fruitless Remove shows that the list is still usable.
  event.Add(Progress(b_));
  EXPECT_EQ(Fired(event, 2), Record{"b:2"});
}

TEST_F(EventTest, FiresInOrderOfAddingAndTwiceWhenAddedTwice) {
  Event<int> event;
  const IntCallback a = Progress(a_);
  event.Add(a);
  event.Add(Progress(b_));
  // The same pointer goes in a second time; the list keeps duplicates, and a fires once per entry.
  event.Add(a);
  event.Add(Progress(c_));
  // The parentheses around Record are needed: the macro would otherwise split its argument at the
  // commas inside the braces.
  EXPECT_EQ(Fired(event, 5), (Record{"a:5", "b:5", "a:5", "c:5"}));
  // Firing again gives the same order, so a firing uses up no entries.
  EXPECT_EQ(Fired(event, 6), (Record{"a:6", "b:6", "a:6", "c:6"}));
}

TEST_F(EventTest, RemoveTakesTheEqualCallbackNearestTheEndAndKeepsTheOrder) {
  Event<int> event;
  const IntCallback first = Progress(a_);
  const IntCallback second = Progress(a_);  // made separately: a different, equal object
  event.Add(first);
  event.Add(Progress(b_));
  event.Add(second);
  event.Add(Progress(c_));

  // The list is a, b, a, c. Searching from the end meets c, then the second a, and takes that one.
  // Taking the first instead would leave b, a, c, and the two counts below would be swapped.
  event.Remove(Progress(a_));
  // One reference is the local variable, the other the list entry.
  EXPECT_EQ(first.use_count(), 2) << "the earlier entry stays in the list";
  EXPECT_EQ(second.use_count(), 1) << "the later entry is released";
  EXPECT_EQ(Fired(event, 1), (Record{"a:1", "b:1", "c:1"}));

  event.Remove(Progress(a_));
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(Fired(event, 2), (Record{"b:2", "c:2"}));

  event.Remove(Progress(a_));  // none left: nothing changes
  EXPECT_EQ(Fired(event, 3), (Record{"b:3", "c:3"}));
}

TEST_F(EventTest, RemoveWithAnEmptyPointerRemovesNoMethod) {
  Event<int> event;
  event.Add(Progress(a_));
  event.Add(Progress(b_));
  // A null pointer equals no method callback, so both entries stay.
  event.Remove(IntCallback());
  EXPECT_EQ(Fired(event, 1), (Record{"a:1", "b:1"}));
}

TEST_F(EventTest, TheStoredCallbackDecidesEquality) {
  Event<int> event;
  event.Add(Progress(a_));
  event.Add(std::make_shared<FixedAnswer>(&record_, true));
  event.Add(Progress(b_));
  // Asked by the stored callbacks: the methods say false, the stored FixedAnswer true.
  event.Remove(std::make_shared<FixedAnswer>(&record_, false));
  // Had the argument been asked, its false would have kept the stored FixedAnswer, and "fixed:1"
  // would stand between the two entries.
  EXPECT_EQ(Fired(event, 1), (Record{"a:1", "b:1"}));
  // The stored methods say false to a callback of another kind, whatever it would say.
  event.Remove(std::make_shared<FixedAnswer>(&record_, true));
  // Had the argument been asked, its true would have matched a stored method, and one of the two
  // entries would be missing.
  EXPECT_EQ(Fired(event, 2), (Record{"a:2", "b:2"}));
}

TEST_F(EventTest, MethodsAreEqualForTheSameObjectAndMemberFunctionOnly) {
  Stranger stranger;
  const IntCallback stored = Progress(a_);
  const struct {
    const char* name;
    IntCallback other;
    bool equal;
  } kCases[] = {
      {"itself", stored, true},
      {"same object and function, made separately", Progress(a_), true},
      {"other object", Progress(b_), false},
      {"other member function", MakeCallback(&Listener::OnOther, &a_), false},
      {"method of another class", MakeCallback(&Stranger::OnProgress, &stranger), false},
      {"callback of another kind", std::make_shared<FixedAnswer>(&record_, true), false},
      {"null", nullptr, false},
  };
  for (const auto& c : kCases) {
    // The stored callback is asked in every row. The last row passes a null pointer, which Equals
    // must answer with false instead of reading through it.
    EXPECT_EQ(stored->Equals(c.other.get()), c.equal) << c.name;
  }
}

TEST_F(EventTest, MakeCallbackCallsTheBoundMemberAndDeletesAsTheConcreteMethod) {
  const IntCallback callback = MakeCallback(&Listener::OnOther, &b_);
  callback->Invoke(7);
  EXPECT_EQ(record_, Record{"b other:7"});
  using Deleter = SameOriginDeleter<Method<Listener, void(int)>>;
  // std::get_deleter gives a non-null pointer only if the deleter has exactly the requested type,
  // so this proves which deleter MakeCallback handed to the shared_ptr.
  EXPECT_NE(std::get_deleter<Deleter>(callback), nullptr);
}

// Can be deleted only as itself: its base has no public destructor.
class Unrelated {
 protected:
  ~Unrelated() = default;
};
int concreteDestroyed = 0;
class Concrete final : public Unrelated {
 public:
  ~Concrete() { ++concreteDestroyed; }
};

TEST_F(EventTest, SameOriginDeleterDeletesAsItsTypeWhoeverDropsTheLastReference) {
  // The shared_ptr keeps the deleter and the original Concrete pointer in its control block, so
  // the protected destructor of Unrelated is not needed, whichever copy goes last.
  std::shared_ptr<Unrelated> held(new Concrete, SameOriginDeleter<Concrete>());
  std::shared_ptr<Unrelated> other = held;
  held.reset();
  EXPECT_EQ(concreteDestroyed, 0);
  other.reset();
  EXPECT_EQ(concreteDestroyed, 1);
}

TEST_F(EventTest, CopiedEventSharesTheCallbacksButHasItsOwnList) {
  Event<int> source;
  const IntCallback a = Progress(a_);
  source.Add(a);
  source.Add(Progress(b_));

  Event<int> copy(source);
  // The three are the local variable, the entry in source and the entry in copy.
  EXPECT_EQ(a.use_count(), 3) << "the copy holds one more reference, not a new callback";
  EXPECT_EQ(Fired(copy, 1), (Record{"a:1", "b:1"}));

  // Changes to the copy must not reach source: a leaves only the copy, which brings its count down
  // to 2.
  copy.Remove(Progress(a_));
  copy.Add(Progress(c_));
  EXPECT_EQ(Fired(source, 2), (Record{"a:2", "b:2"}));
  EXPECT_EQ(Fired(copy, 3), (Record{"b:3", "c:3"}));

  Event<int> assigned;
  // Gives the target an entry of its own, so the assignment has to replace a list, not append to
  // it.
  assigned.Add(Progress(c_));
  assigned = source;
  // The holders are now the local variable, source and assigned.
  EXPECT_EQ(a.use_count(), 3);
  EXPECT_EQ(Fired(assigned, 4), (Record{"a:4", "b:4"}));
  {
    Event<int> scoped(source);
    EXPECT_EQ(a.use_count(), 4);
  }
  EXPECT_EQ(a.use_count(), 3) << "destroying an event releases its references";
}

TEST_F(EventTest, EventWithoutArgumentsFiresAndRemoves) {
  Event<void> event;
  event.Add(MakeCallback(&Listener::OnEnd, &a_));
  event.Add(MakeCallback(&Listener::OnEnd, &b_));
  event.Add(MakeCallback(&Listener::OnEnd, &a_));
  // Takes the last of a, b, a. Taking the first would fire b before a.
  event.Remove(MakeCallback(&Listener::OnEnd, &a_));
  event.Fire();
  // Reads record_ directly because Fired handles only events with an int argument.
  EXPECT_EQ(record_, (Record{"a:end", "b:end"}));
}

TEST_F(EventTest, ExceptionFromACallbackEndsTheFiring) {
  Event<int> event;
  Listener thrower(&record_, "thrower");
  event.Add(Progress(a_));
  event.Add(MakeCallback(&Listener::Throw, &thrower));
  event.Add(Progress(b_));
  EXPECT_THROW(event.Fire(1), std::runtime_error);
  // The entry written before the throw stays, and b, which comes after the thrower, is not called.
  EXPECT_EQ(record_, Record{"a:1"});
}

TEST_F(EventTest, HoldersOfTheInterfaceSubscribeAndUnsubscribe) {
  Event<int> event;
  // Add and Remove go through the interface reference, while Fired needs the event itself.
  kel4::iEvent<int>& subscribers = event;
  subscribers.Add(Progress(a_));
  subscribers.Add(Progress(b_));
  subscribers.Remove(Progress(a_));
  EXPECT_EQ(Fired(event, 9), Record{"b:9"});
}

}  // namespace
