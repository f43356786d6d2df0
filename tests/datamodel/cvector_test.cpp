// CVector: growth, indexing, copies and element ownership.
#include "kel/base/cvector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using kel4::CVector;
using kel4::IndexOutOfRangeException;

// Long enough to live on the heap, so that a string copied by raw memory, freed twice
// or never freed shows under AddressSanitizer.
std::string Text(std::size_t i) {
  // The index is part of the text, so an element that lands in the wrong slot compares unequal.
  return "element " + std::to_string(i) + " of the array, too long for the small buffer";
}

// Appends one by one, so the capacity follows the growth rule: 2 elements give capacity 2, 3 give
// 6 and 7 give 14. The tests below rely on these numbers.
CVector<std::string> WithElements(std::size_t n) {
  CVector<std::string> array;
  for (std::size_t i = 0; i < n; ++i) array.PushBack(Text(i));
  return array;
}

// The size is asserted first because a fatal failure leaves this helper before the loop could
// index past the end. It returns from the helper alone; the calling test goes on.
void ExpectElements(const CVector<std::string>& array, std::size_t n, const char* where) {
  ASSERT_EQ(array.Size(), n) << where;
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(array[i], Text(i)) << where << ", index " << i;
}

// Counts the instances alive, to see that every element made is destroyed once.
struct Tracked {
  static int live;
  explicit Tracked(std::string t) : text(std::move(t)) { ++live; }
  // Declaring a copy constructor leaves the type without a move constructor, so an rvalue is
  // copied too and the count still rises by one for each new instance.
  Tracked(const Tracked& other) : text(other.text) { ++live; }
  // Assignment replaces the text of an instance already counted, so live must stay as it is.
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --live; }
  std::string text;
};
int Tracked::live = 0;

static_assert(std::is_empty_v<IndexOutOfRangeException>);
// A handler for std::exception does not catch this type; a caller has to name it or use a
// catch-all.
static_assert(!std::is_base_of_v<std::exception, IndexOutOfRangeException>);

TEST(CVector, DefaultIsEmptyWithoutStorage) {
  const CVector<std::string> array;
  EXPECT_EQ(array.Size(), 0u);
  EXPECT_EQ(array.Capacity(), 0u);
  EXPECT_THROW(array[0], IndexOutOfRangeException);
}

TEST(CVector, AppendsGrowToTwiceTheNeededSizeAndKeepOrder) {
  // A full array grows to twice the size it needs, not twice its old capacity: append 1 needs 1
  // and gives 2, append 3 needs 3 and gives 6, append 7 gives 14 and append 15 gives 30.
  static const std::size_t kCapacityAfter[] = {2,  2,  6,  6,  6,  6,  14, 14,
                                               14, 14, 14, 14, 14, 14, 30};
  CVector<std::string> array;
  for (std::size_t i = 0; i < std::size(kCapacityAfter); ++i) {
    array.PushBack(Text(i));
    EXPECT_EQ(array.Capacity(), kCapacityAfter[i]) << "after append " << i + 1;
    ExpectElements(array, i + 1, "after an append");
  }
}

TEST(CVector, IndexAtOrAboveCountThrowsAndChangesNothing) {
  static const struct {
    std::size_t index;
    bool throws;
  } kCases[] = {
      {0, false},
      {2, false},
      {3, true},
      {6, true},  // within the capacity, but not an element
      {static_cast<std::size_t>(-1), true},
  };
  CVector<std::string> array = WithElements(3);
  const CVector<std::string>& constArray = array;
  for (const auto& c : kCases) {
    if (c.throws) {
      EXPECT_THROW(array[c.index], IndexOutOfRangeException) << "index " << c.index;
      EXPECT_THROW(constArray[c.index], IndexOutOfRangeException) << "index " << c.index;
    } else {
      EXPECT_EQ(array[c.index], Text(c.index)) << "index " << c.index;
      // Comparing addresses shows that the const and the non-const operator give the same element,
      // not a copy.
      EXPECT_EQ(&constArray[c.index], &array[c.index]) << "index " << c.index;
    }
    EXPECT_EQ(array.Capacity(), 6u) << "index " << c.index;
    ExpectElements(array, 3, "after indexing");
  }
}

TEST(CVector, ReserveDoublesWhatItIsAskedForOnlyWhenAboveTheCapacity) {
  // The request is compared with the capacity, not the size. With 3 elements the capacity is 6, so
  // Reserve(6) changes nothing while Reserve(7) gives 14.
  static const struct {
    std::size_t elements;
    std::size_t reserve;
    std::size_t capacity;
  } kCases[] = {
      {0, 0, 0}, {0, 1, 2}, {0, 5, 10}, {3, 0, 6}, {3, 6, 6}, {3, 7, 14}, {7, 14, 14}, {7, 15, 30},
  };
  for (const auto& c : kCases) {
    CVector<std::string> array = WithElements(c.elements);
    array.Reserve(c.reserve);
    EXPECT_EQ(array.Capacity(), c.capacity)
        << c.elements << " elements, Reserve(" << c.reserve << ")";
    ExpectElements(array, c.elements, "after Reserve");
  }
}

TEST(CVector, ReallocateTakesExactlyTheSizeAskedForWhenAboveTheCapacity) {
  CVector<std::string> array = WithElements(3);
  // A request equal to the capacity or below it, as 6 and then 2 here, leaves the storage alone;
  // it never shrinks. 9 is above 6 and gives exactly 9, where Reserve would give 18.
  array.Reallocate(6);
  EXPECT_EQ(array.Capacity(), 6u);
  array.Reallocate(2);
  EXPECT_EQ(array.Capacity(), 6u);
  array.Reallocate(9);
  EXPECT_EQ(array.Capacity(), 9u);
  ExpectElements(array, 3, "after Reallocate");
}

TEST(CVector, ClearKeepsTheStorageForLaterAppends) {
  CVector<std::string> array = WithElements(7);
  ASSERT_EQ(array.Capacity(), 14u);
  // Kept to compare with the address after the refill: the same address and capacity show that
  // Clear destroyed the elements but held on to the block.
  const std::string* const storage = &array[0];
  array.Clear();
  EXPECT_EQ(array.Size(), 0u);
  EXPECT_EQ(array.Capacity(), 14u);
  EXPECT_THROW(array[0], IndexOutOfRangeException);
  for (std::size_t i = 0; i < 14; ++i) {
    array.PushBack(Text(i));
    EXPECT_EQ(array.Capacity(), 14u) << "after append " << i + 1;
  }
  EXPECT_EQ(&array[0], storage);
  // The fifteenth element no longer fits in 14, so the usual growth applies: 2 * 15 = 30.
  array.PushBack(Text(14));
  EXPECT_EQ(array.Capacity(), 30u);
  ExpectElements(array, 15, "after refilling");
}

TEST(CVector, EveryElementMadeIsDestroyedOnce) {
  {
    CVector<Tracked> array;
    for (int i = 0; i < 7; ++i) {
      // The temporary dies at the end of this statement, so the count on the next line covers just
      // the array's own elements. Appends 1, 3 and 7 also grow the storage.
      array.PushBack(Tracked(Text(i)));
      EXPECT_EQ(Tracked::live, i + 1)
          << "after append " << i + 1 << " (growth keeps no old copies)";
    }
    array.Clear();
    EXPECT_EQ(Tracked::live, 0) << "after Clear";
    array.PushBack(Tracked("a"));
    array.PushBack(Tracked("b"));
    CVector<Tracked> other;
    other.PushBack(Tracked("c"));
    // The two old elements must go and one copy of "c" is made: one in array and one in other, so
    // 2 are alive.
    array = other;
    EXPECT_EQ(Tracked::live, 2) << "after assignment";
    // Clone returns a heap object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<CVector<Tracked>> clone(array.Clone());
    EXPECT_EQ(Tracked::live, 3) << "after Clone";
  }
  EXPECT_EQ(Tracked::live, 0) << "after destruction";
}

// Each way of copying, applied to a source of three elements (capacity 6).
using Copier = CVector<std::string>* (*)(const CVector<std::string>&);

// Returns a heap object that the caller owns. Target sizes 0, 1, 5 and 7 start with capacities 0,
// 2, 6 and 14, so the assignment meets storage smaller than, equal to and larger than the source's
// 6.
CVector<std::string>* AssignOver(std::size_t targetElements, const CVector<std::string>& source) {
  auto* target = new CVector<std::string>();
  for (std::size_t i = 0; i < targetElements; ++i) target->PushBack("old target " + Text(i));
  *target = source;
  return target;
}

TEST(CVector, CopiesAreIndependentAndEachFreesItsOwnStorage) {
  static const struct {
    const char* name;
    Copier copy;
  } kCopiers[] = {
      {"copy constructor",
       [](const CVector<std::string>& s) { return new CVector<std::string>(s); }},
      {"Clone", [](const CVector<std::string>& s) { return s.Clone(); }},
      {"assignment to an empty array",
       [](const CVector<std::string>& s) { return AssignOver(0, s); }},
      {"assignment over a shorter array",
       [](const CVector<std::string>& s) { return AssignOver(1, s); }},
      {"assignment over a longer array",
       [](const CVector<std::string>& s) { return AssignOver(5, s); }},
      {"assignment over a larger storage",
       [](const CVector<std::string>& s) { return AssignOver(7, s); }},
  };
  for (const auto& c : kCopiers) {
    CVector<std::string> source = WithElements(3);
    std::unique_ptr<CVector<std::string>> copy(c.copy(source));
    ExpectElements(*copy, 3, c.name);
    // A copy takes over the source's capacity as well as its elements, even when the target of an
    // assignment had 14 before.
    EXPECT_EQ(copy->Capacity(), 6u) << c.name;
    EXPECT_NE(&(*copy)[0], &source[0]) << c.name;

    (*copy)[0] = "changed in the copy";
    // The fourth element fits in capacity 6, so no growth hides storage shared with the source.
    copy->PushBack("appended to the copy");
    ExpectElements(source, 3, c.name);

    // Clear keeps the source's block and the append reuses its first slot; with shared storage
    // this would overwrite the copy's element 0.
    source.Clear();
    source.PushBack("appended to the source");
    EXPECT_EQ((*copy)[0], "changed in the copy") << c.name;
    EXPECT_EQ((*copy)[1], Text(1)) << c.name;
    ASSERT_EQ(copy->Size(), 4u) << c.name;

    // The copy goes first while the source is still in use, so a block owned by both would show
    // here or when the source is destroyed.
    copy.reset();
    EXPECT_EQ(source[0], "appended to the source") << c.name;
  }
}

TEST(CVector, SelfAssignmentChangesNothing) {
  CVector<std::string> array = WithElements(3);
  const std::string* const storage = &array[0];
  const CVector<std::string>& alias = array;
  // Both sides are the same object; an assignment that freed its old elements before copying would
  // lose the ones it has to copy.
  array = alias;
  EXPECT_EQ(&array[0], storage);
  EXPECT_EQ(array.Capacity(), 6u);
  ExpectElements(array, 3, "after self-assignment");
}

TEST(CVector, CopyOfAnEmptyArrayIsUsable) {
  const CVector<std::string> empty;
  CVector<std::string> copy(empty);
  EXPECT_EQ(copy.Size(), 0u);
  EXPECT_EQ(copy.Capacity(), 0u);
  // The copy starts without storage, so this append has to allocate its first block.
  copy.PushBack(Text(0));
  ExpectElements(copy, 1, "after an append to the copy");
}

TEST(CVector, PushBackOfItsOwnElementSurvivesGrowth) {
  CVector<std::string> array = WithElements(2);
  ASSERT_EQ(array.Capacity(), 2u);
  array.PushBack(array[0]);  // grows: the argument lives in the storage being replaced
  ASSERT_EQ(array.Capacity(), 6u);
  array.PushBack(array[2]);  // fits
  array.PushBack(array[1]);
  array.PushBack(array[3]);
  ASSERT_EQ(array.Size(), 6u);
  array.PushBack(array[5]);  // grows again
  EXPECT_EQ(array.Capacity(), 14u);
  // Indexes into Text: the array starts as 0, 1; appending elements 0, 2, 1, 3 and 5 in turn adds
  // 0, 0, 1, 0 and 0.
  static const std::size_t kExpected[] = {0, 1, 0, 0, 1, 0, 0};
  ASSERT_EQ(array.Size(), std::size(kExpected));
  for (std::size_t i = 0; i < std::size(kExpected); ++i) {
    EXPECT_EQ(array[i], Text(kExpected[i])) << "index " << i;
  }
}

// An element whose copies fail once copiesLeft more have been made (-1: never).
struct Fragile {
  static int live;
  static int copiesLeft;
  explicit Fragile(std::string t) : text(std::move(t)) { ++live; }
  // A failing copy throws before live is raised. The destructor does not run for an object whose
  // constructor threw, so the count stays balanced.
  Fragile(const Fragile& other) : text(other.text) {
    if (copiesLeft == 0) throw std::runtime_error("copy failed");
    if (copiesLeft > 0) --copiesLeft;
    ++live;
  }
  Fragile& operator=(const Fragile&) = default;
  ~Fragile() { --live; }
  std::string text;
};
int Fragile::live = 0;
int Fragile::copiesLeft = -1;

// Call it while copiesLeft is -1, since the appends make copies that would otherwise use up the
// budget or throw.
CVector<Fragile> FragileElements(int n) {
  CVector<Fragile> array;
  for (int i = 0; i < n; ++i) array.PushBack(Fragile(Text(i)));
  return array;
}

void ExpectFragileElements(CVector<Fragile>& array, int n, const std::string& where) {
  ASSERT_EQ(array.Size(), static_cast<std::size_t>(n)) << where;
  for (int i = 0; i < n; ++i) EXPECT_EQ(array[i].text, Text(i)) << where << ", index " << i;
}

TEST(CVector, AFailedGrowthLeavesTheArrayAsItWas) {
  // Growth copies three elements; each copy in turn fails. An append copies its
  // value first, so it fails at the same element one copy later.
  for (int failing = 0; failing < 3; ++failing) {
    for (const bool append : {false, true}) {
      const std::string where =
          std::string(append ? "append" : "Reallocate") + ", copy " + std::to_string(failing);
      {
        CVector<Fragile> array = FragileElements(3);
        ASSERT_EQ(array.Capacity(), 6u);
        // Three more elements fill the capacity of 6, so the append under test has to grow.
        array.PushBack(Fragile(Text(3)));
        array.PushBack(Fragile(Text(4)));
        array.PushBack(Fragile(Text(5)));
        // With failing = 1, Reallocate gets a budget of 1: element 0 is copied and element 1
        // throws. The append gets 2, as its value uses the first copy, and fails at element 1 too.
        Fragile::copiesLeft = failing + (append ? 1 : 0);
        if (append) {
          EXPECT_THROW(array.PushBack(array[0]), std::runtime_error) << where;
        } else {
          EXPECT_THROW(array.Reallocate(20), std::runtime_error) << where;
        }
        // Copies must work again before the append below, also when the expected exception did not
        // come.
        Fragile::copiesLeft = -1;
        EXPECT_EQ(array.Capacity(), 6u) << where;
        ExpectFragileElements(array, 6, where);
        EXPECT_EQ(Fragile::live, 6) << where << ": the new block's copies are gone";
        // The array must be usable after the failure: this append repeats the growth, now with
        // copies that succeed.
        array.PushBack(Fragile(Text(6)));
        ExpectFragileElements(array, 7, where + ", then an append");
      }
      EXPECT_EQ(Fragile::live, 0) << where << ": every element destroyed once";
    }
  }
}

TEST(CVector, AFailedCopyFreesWhatItMade) {
  for (int failing = 0; failing < 3; ++failing) {
    const std::string where = "copy " + std::to_string(failing);
    {
      CVector<Fragile> source = FragileElements(3);
      Fragile::copiesLeft = failing;
      // An object whose constructor throws is never destroyed, so the constructor itself has to
      // destroy the copies it made and free the block.
      EXPECT_THROW(CVector<Fragile> copy(source), std::runtime_error) << where;
      // The first attempt ran the budget down to 0, so it is set again to make Clone fail at the
      // same element.
      Fragile::copiesLeft = failing;
      EXPECT_THROW(std::unique_ptr<CVector<Fragile>>(source.Clone()), std::runtime_error) << where;
      Fragile::copiesLeft = -1;
      EXPECT_EQ(Fragile::live, 3) << where;
      ExpectFragileElements(source, 3, where);
    }
    EXPECT_EQ(Fragile::live, 0) << where;
  }
}

// Stands for a plug-in: the array holds pointers to these and must never delete one.
struct Plugin {
  explicit Plugin(int* d) : destroyed(d) {}
  ~Plugin() { ++*destroyed; }
  int* destroyed;
};

TEST(CVector, PointerElementsAreNeverDeleted) {
  // Declared before plugins and so destroyed after them: the plug-ins' destructors still write to
  // it when the test ends.
  int destroyed = 0;
  std::vector<std::unique_ptr<Plugin>> plugins;
  for (int i = 0; i < 7; ++i) plugins.push_back(std::make_unique<Plugin>(&destroyed));
  {
    CVector<Plugin*> array;
    for (const auto& plugin : plugins) array.PushBack(plugin.get());  // grows three times
    std::unique_ptr<CVector<Plugin*>> clone(array.Clone());
    CVector<Plugin*> assigned;
    assigned.PushBack(plugins[0].get());
    assigned = array;
    EXPECT_EQ(assigned[6], plugins[6].get());
    array.Clear();
  }
  // Checked after the three arrays are gone but while plugins still owns the objects, so any count
  // here would come from an array.
  EXPECT_EQ(destroyed, 0);
}

}  // namespace
