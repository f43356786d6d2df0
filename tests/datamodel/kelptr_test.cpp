// KELPtr: reference rules, interface query, null access; kelResult.
#include "kel/base/kelptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "datamodel/recordingsource.h"
#include "kel/base/kelresult.h"
#include "kel/datamodelmgr.h"
#include "kel/datasource.h"
#include "kel/dbobject.h"
#include "kel/exbase.h"
#include "kel/kelinstance.h"

namespace {

using kel4::ExBase;
using kel4::IDataSource;
using kel4::IMultiFileDataSource;
using kel4::KELPtr;
using kel4::kelResult;

using testsupport::Record;
using testsupport::RecordingSource;

// Both sources write into the one record_, so the order of calls between a and b can be checked,
// not just their number.
class KELPtrTest : public ::testing::Test {
 protected:
  // The calls recorded since the last look.
  Record Calls() {
    // Swapping hands the calls over and leaves record_ empty, so two looks do not see the same
    // call twice. A bare Calls() simply discards what came before.
    Record calls;
    calls.swap(record_);
    return calls;
  }

  Record record_;
  RecordingSource a_{&record_, "a"};
  RecordingSource b_{&record_, "b"};
};

// Adding first matters when the old object holds the last reference to the new one: releasing
// first would destroy the new object before it is taken. Resetting to the pointer already held
// makes no calls at all.
TEST_F(KELPtrTest, ResetAddsTheNewReferenceBeforeReleasingTheOld) {
  const struct {
    const char* name;
    RecordingSource* held;
    RecordingSource* next;
    Record calls;
  } kCases[] = {
      {"null to null", nullptr, nullptr, {}},     {"a to a", &a_, &a_, {}},
      {"null to a", nullptr, &a_, {"a.AddRef"}},  {"a to b", &a_, &b_, {"b.AddRef", "a.Release"}},
      {"a to null", &a_, nullptr, {"a.Release"}},
  };
  for (const auto& c : kCases) {
    {
      KELPtr<IDataSource> pointer(c.held);
      // Discards the AddRef from building the pointer, so only the calls of Reset are compared.
      Calls();
      pointer.Reset(c.next);
      EXPECT_EQ(Calls(), c.calls) << c.name;
      EXPECT_EQ(pointer.Get(), c.next) << c.name;
    }
    // The pointer's destructor has run by now; a count other than zero means that Reset lost or
    // leaked a reference.
    EXPECT_EQ(a_.references, 0) << c.name;
    EXPECT_EQ(b_.references, 0) << c.name;
    // Discards the Release from the destructor, so the next case starts with an empty record.
    Calls();
  }
}

TEST_F(KELPtrTest, AssignmentIsResetToTheOthersPointer) {
  KELPtr<IDataSource> pointer(&a_);
  KELPtr<IDataSource> same(&a_);
  const KELPtr<IDataSource> other(&b_);
  Calls();
  const KELPtr<IDataSource>& alias = pointer;
  // A self-assignment, while the next line assigns a different KELPtr with the same pointer.
  // Neither may touch the count.
  pointer = alias;
  pointer = same;
  EXPECT_EQ(Calls(), Record{}) << "assigning the held pointer";
  pointer = other;
  EXPECT_EQ(Calls(), (Record{"b.AddRef", "a.Release"}));
  EXPECT_EQ(pointer, other);
  // Only same still holds a. The two references to b are those of pointer and other.
  EXPECT_EQ(a_.references, 1);
  EXPECT_EQ(b_.references, 2);
}

TEST_F(KELPtrTest, HoldsOneReferencePerKELPtr) {
  {
    KELPtr<IDataSource> first(&a_);
    EXPECT_EQ(Calls(), Record{"a.AddRef"});
    KELPtr<IDataSource> second(first);
    EXPECT_EQ(Calls(), Record{"a.AddRef"});
    EXPECT_EQ(a_.references, 2);
    EXPECT_EQ(second.Get(), &a_);
    EXPECT_EQ(first.GetPointeeNotNull(), &a_);
    // The arrow operator gives access without an AddRef and Release pair, as the empty record
    // below confirms.
    EXPECT_EQ(second->GetSourceName({}), "a");
    EXPECT_EQ(Calls(), Record{}) << "access takes no reference";
  }
  // Both pointers leave the block, and each gives back its one reference.
  EXPECT_EQ(Calls(), (Record{"a.Release", "a.Release"}));
  EXPECT_EQ(a_.references, 0);
}

TEST_F(KELPtrTest, NullAndNonNullTestAndCompare) {
  const KELPtr<IDataSource> empty;
  // The cast selects construction from an interface pointer, which must give the same state as
  // default construction.
  const KELPtr<IDataSource> null(static_cast<IDataSource*>(nullptr));
  const KELPtr<IDataSource> a(&a_);
  const KELPtr<IDataSource> alsoA(&a_);
  const KELPtr<IDataSource> b(&b_);
  EXPECT_FALSE(empty);
  EXPECT_TRUE(!empty);
  EXPECT_TRUE(a);
  EXPECT_FALSE(!a);
  EXPECT_TRUE(empty == null);
  EXPECT_TRUE(a == alsoA);
  EXPECT_FALSE(a != alsoA);
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a == empty);
}

TEST_F(KELPtrTest, InterfaceQueryHoldsWhatTheQueryGaveWithItsOwnReference) {
  // The pointer given by the query decides, not its code: a null with a success code stays null,
  // and a pointer with a failure code is still held.
  const struct {
    const char* name;
    RecordingSource* offered;
    std::int32_t code;
    Record calls;
  } kCases[] = {
      {"not offered", nullptr, kel4::kKelNoInterface, {"a.QueryInterface"}},
      {"not offered, success code", nullptr, 0, {"a.QueryInterface"}},
      {"offered", &b_, 0, {"a.QueryInterface", "b.AddRef"}},
      {"offered, failure code", &b_, -5, {"a.QueryInterface", "b.AddRef"}},
  };
  for (const auto& c : kCases) {
    a_.offered = c.offered;
    a_.code = c.code;
    {
      const KELPtr<IDataSource> source(&a_);
      Calls();
      // The cast makes the argument a pointer to the other interface, so the constructor has to
      // query for the one it holds.
      const KELPtr<IMultiFileDataSource> fromPointer(static_cast<IDataSource*>(&a_));
      // The AddRef comes from the new KELPtr. The query adds none itself, unlike the usual COM
      // rule, so without this call the pointer would not own a reference.
      EXPECT_EQ(Calls(), c.calls) << c.name << ", from a pointer";
      EXPECT_EQ(fromPointer.Get(), c.offered) << c.name << ", from a pointer";
      EXPECT_TRUE(a_.askedFor == IMultiFileDataSource::GetIID()) << c.name;

      const KELPtr<IMultiFileDataSource> fromKELPtr(source);
      EXPECT_EQ(Calls(), c.calls) << c.name << ", from a KELPtr";
      EXPECT_EQ(fromKELPtr.Get(), c.offered) << c.name << ", from a KELPtr";
      // fromPointer and fromKELPtr each hold one reference to b when it was offered.
      EXPECT_EQ(b_.references, c.offered != nullptr ? 2 : 0) << c.name;
    }
    EXPECT_EQ(b_.references, 0) << c.name;
    EXPECT_EQ(a_.references, 0) << c.name;
    Calls();
  }
}

TEST_F(KELPtrTest, InterfaceQueryOfNullIsNullWithoutACall) {
  const KELPtr<IDataSource> none;
  const KELPtr<IMultiFileDataSource> fromKELPtr(none);
  const KELPtr<IMultiFileDataSource> fromPointer(static_cast<IDataSource*>(nullptr));
  EXPECT_FALSE(fromKELPtr);
  EXPECT_FALSE(fromPointer);

  // Starts with a failure code to show that QueryFrom overwrites it with 0 for a null source,
  // where there is no object to ask.
  kelResult result(-7);
  EXPECT_EQ(KELPtr<IMultiFileDataSource>::QueryFrom(static_cast<IDataSource*>(nullptr), &result),
            nullptr);
  EXPECT_EQ(result.GetCode(), 0);
}

TEST_F(KELPtrTest, QueryFromGivesThePointerAndCodeWithoutAReference) {
  a_.offered = &b_;
  // A positive code is a success other than 0 and has to arrive unchanged.
  a_.code = 3;
  kelResult result;
  EXPECT_EQ(KELPtr<IMultiFileDataSource>::QueryFrom(static_cast<IDataSource*>(&a_), &result), &b_);
  EXPECT_EQ(result.GetCode(), 3);
  a_.offered = nullptr;
  a_.code = kel4::kKelNoInterface;
  EXPECT_EQ(KELPtr<IMultiFileDataSource>::QueryFrom(static_cast<IDataSource*>(&a_), &result),
            nullptr);
  EXPECT_EQ(result.GetCode(), kel4::kKelNoInterface);
  // The result argument may be null when the caller does not need the code.
  EXPECT_EQ(KELPtr<IMultiFileDataSource>::QueryFrom(static_cast<IDataSource*>(&a_), nullptr),
            nullptr);
  // Three queries and no AddRef: the caller gets a bare pointer and must take a reference to keep
  // it.
  EXPECT_EQ(Calls(), (Record{"a.QueryInterface", "a.QueryInterface", "a.QueryInterface"}));
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size check must come first. For a text shorter than the ending, the unsigned subtraction
  // would wrap round and compare would throw std::out_of_range.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text of the exception that a null access of the interface throws.
std::string NullPtrText(const std::string& interface) {
  // Spells out the header path, the number and the class prefix, so a change to that text in the
  // library has to be repeated here. Callers compare it as an ending, which lets any text stand
  // before the path.
  return "datamodel/include/kel/base/kelptrbase.h(102): null pointer in "
         "kel4::KELPtrBase<class kel4::" +
         interface + ">::GetPointeeNotNull";
}

template <class T>
std::function<void()> NullAccess() {
  // The access runs only when the returned function is called, so building the table of cases does
  // not throw.
  return [] { KELPtr<T>().GetPointeeNotNull(); };
}

TEST(KELPtrNullAccess, PrintsAndThrowsNullPtrNamingTheInterface) {
  const struct {
    const char* access;
    const char* interface;
    std::function<void()> call;
  } kCases[] = {
      {"GetPointeeNotNull", "IDataModelMgr", NullAccess<kel4::IDataModelMgr>()},
      {"GetPointeeNotNull", "IMultiFileDataSource", NullAccess<IMultiFileDataSource>()},
      {"GetPointeeNotNull", "IKELInstance", NullAccess<kel4::IKELInstance>()},
      {"GetPointeeNotNull", "IMetaData", NullAccess<kel4::IMetaData>()},
      {"GetPointeeNotNull", "IMigrationManager", NullAccess<kel4::IMigrationManager>()},
      {"GetPointeeNotNull", "IDataSource", NullAccess<IDataSource>()},
      {"operator->", "IDataSource", [] { KELPtr<IDataSource>()->GetSourceName({}); }},
  };
  for (const auto& c : kCases) {
    ::testing::internal::CaptureStderr();
    // Stays empty if nothing is thrown, in which case the check of the ending fails as well.
    std::string text;
    try {
      c.call();
      ADD_FAILURE() << c.access << " of " << c.interface << ": no exception";
    } catch (const ExBase::NullPtr& e) {
      text = e.ToString();
    }
    // Ends the capture inside the loop, so the output of one case cannot reach the next. An
    // exception of another type would skip this line.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The row for the arrow operator expects GetPointeeNotNull in its text too, because that is
    // where the null check reports from.
    EXPECT_TRUE(EndsWith(text, NullPtrText(c.interface)))
        << c.access << " of " << c.interface << ": " << text;
    // An exact comparison: the message is printed once, followed by a newline, with nothing else
    // around it.
    EXPECT_EQ(printed, text + "\n") << c.access << " of " << c.interface;
  }
}

TEST(KELPtrNullAccess, IsCaughtAsExBase) {
  ::testing::internal::CaptureStderr();
  // The first pair of parentheses builds the function, the second runs it. The capture around it
  // only keeps the message out of the test output.
  EXPECT_THROW(NullAccess<IDataSource>()(), ExBase);
  ::testing::internal::GetCapturedStderr();
}

TEST(KELPtrNullAccess, ThrowsWithoutPrintingWhileReportingIsDisabled) {
  ::testing::internal::CaptureStderr();
  {
    kel4::DisableErrorReportingGuard outer;
    {
      // The guards nest: the end of the inner one must not switch reporting back on while the
      // outer one lives.
      kel4::DisableErrorReportingGuard inner;
      EXPECT_THROW(NullAccess<IDataSource>()(), ExBase::NullPtr);
    }
    EXPECT_TRUE(kel4::DisableErrorReportingGuard::IsErrorReportingDisabled());
    try {
      NullAccess<IDataSource>()();
      ADD_FAILURE() << "no exception";
    } catch (const ExBase::NullPtr& e) {
      // Disabling suppresses the printing alone; the exception still carries its full text.
      EXPECT_TRUE(EndsWith(e.ToString(), NullPtrText("IDataSource"))) << e.ToString();
    }
  }
  // Covers both throws, the one under two guards and the one under the outer guard alone.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(kel4::DisableErrorReportingGuard::IsErrorReportingDisabled());
}

TEST_F(KELPtrTest, ThrownKELPtrHoldsItsOwnReferenceAndIsNotCaughtAsItsBase) {
  bool caughtAsBase = false;
  bool caughtAsItself = false;
  try {
    // A matching base handler would end the exception here and the outer handler would not run.
    // C++ matches a handler for a base class only if that base is public and unambiguous.
    try {
      const KELPtr<IDataSource> pointer(&a_);
      throw pointer;
    } catch (const kel4::KELPtrBase<IDataSource>&) {
      caughtAsBase = true;
    }
  } catch (const KELPtr<IDataSource>& thrown) {
    caughtAsItself = true;
    EXPECT_EQ(thrown.Get(), &a_);
    // The local pointer was destroyed while the stack unwound, so the one reference left belongs
    // to the exception object.
    EXPECT_EQ(a_.references, 1) << "the thrown copy's reference";
  }
  EXPECT_FALSE(caughtAsBase);
  EXPECT_TRUE(caughtAsItself);
  // The exception object is destroyed when its handler ends, which gives back the last reference.
  EXPECT_EQ(a_.references, 0);
}

TEST(KELResult, SignDecidesSuccess) {
  static const struct {
    std::int32_t code;
    bool succeeded;
  } kCases[] = {
      {-1, false},
      {0, true},
      {1, true},
      {std::numeric_limits<std::int32_t>::min(), false},
      {std::numeric_limits<std::int32_t>::max(), true},
  };
  for (const auto& c : kCases) {
    const kelResult result(c.code);
    EXPECT_EQ(result.Succeeded(), c.succeeded) << c.code;
    EXPECT_EQ(result.IsOk(), c.succeeded) << c.code;
    EXPECT_EQ(result.Failed(), !c.succeeded) << c.code;
    EXPECT_EQ(result.GetCode(), c.code) << c.code;
    EXPECT_EQ(result.GetValue(), c.code) << c.code;
  }
  EXPECT_EQ(kelResult().GetCode(), 0);
}

TEST(KELResult, OrBuildsANewResultOrUpdatesTheTarget) {
  const kelResult one(1);
  const kelResult two(2);
  // Combines the bits, 1 | 2 = 3, in a new result and leaves both operands as they were.
  const kelResult both = one | two;
  EXPECT_EQ(both.GetCode(), 3);
  EXPECT_EQ(one.GetCode(), 1);
  EXPECT_EQ(two.GetCode(), 2);
  EXPECT_EQ((one | 4).GetCode(), 5);
  EXPECT_EQ(one.GetCode(), 1);

  kelResult target(1);
  target |= two;
  EXPECT_EQ(target.GetCode(), 3);
  // Works on the value already updated: 3 | 8 = 11.
  target |= 8;
  EXPECT_EQ(target.GetCode(), 11);
  EXPECT_EQ(two.GetCode(), 2);

  // The smallest value has only the sign bit set. Setting bit 0 raises it by one, and it stays
  // negative, so a failure remains a failure.
  kelResult negative(std::numeric_limits<std::int32_t>::min());
  negative |= 1;
  EXPECT_EQ(negative.GetCode(), std::numeric_limits<std::int32_t>::min() + 1);
  EXPECT_TRUE(negative.Failed());
}

TEST(KELResult, AssignCompareAndClear) {
  kelResult result;
  result = -4;
  EXPECT_EQ(result.GetCode(), -4);
  result = kelResult(6);
  EXPECT_EQ(result.GetCode(), 6);
  EXPECT_TRUE(result == 6);
  EXPECT_FALSE(result != 6);
  EXPECT_TRUE(result != 7);
  EXPECT_TRUE(result == kelResult(6));
  EXPECT_TRUE(result != kelResult(-6));
  // Comparison looks at the whole value, not only at success or failure, and 6 differs from -6 in
  // both.
  EXPECT_FALSE(result == kelResult(-6));
  result.Clear();
  EXPECT_EQ(result.GetCode(), 0);
  EXPECT_TRUE(result.Succeeded());
}

// A result whose virtual GetValue differs from its code field.
class Reported final : public kelResult {
 public:
  using kelResult::kelResult;
  std::int32_t GetValue() const override { return 16; }
};

TEST(KELResult, BuildingAndComparingReadGetValueWhileAssigningCopiesTheField) {
  const Reported other(1);
  // Reads 16 through the virtual call: 2 | 16 = 18. Reading the field would give 2 | 1 = 3.
  EXPECT_EQ((kelResult(2) | other).GetCode(), 18);
  EXPECT_TRUE(kelResult(16) == other);
  EXPECT_FALSE(kelResult(1) == other);
  EXPECT_TRUE(kelResult(1) != other);

  kelResult assigned;
  assigned = other;
  // Assignment takes the field, 1, and not the 16 that other reports.
  EXPECT_EQ(assigned.GetCode(), 1);
  kelResult orAssigned(2);
  orAssigned |= other;
  // The updating form reads the field as well, 2 | 1 = 3, so it differs from the building form
  // above for the same operands.
  EXPECT_EQ(orAssigned.GetCode(), 3);
}

}  // namespace
