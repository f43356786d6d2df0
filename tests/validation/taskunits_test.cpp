// Task-unit arithmetic: wide, and held within the range of int.
#include "validation/taskunits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

namespace {

// Runs tables of inputs through TaskUnits and AddTaskUnits, with most rows at or next to the
// limits of int, where a result must stop at the limit instead of wrapping.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// kMax / 50 is 42,949,672, which gives 2,147,483,600 and still fits; one object more would pass
// kMax.
TEST(TaskUnits, CountsTimesUnitsAreHeldAtTheLargestInt) {
  const struct {
    std::size_t count;
    int units;
    int expected;
  } cases[] = {
      {0, 50, 0},
      {3, 35, 105},
      {kMax / 50, 50, kMax / 50 * 50},
      {kMax / 50 + 1, 50, kMax},  // 42,949,673 objects of 50 units
      {static_cast<std::size_t>(kMax), 1, kMax},
      {static_cast<std::size_t>(kMax) + 1, 1, kMax},
      {std::numeric_limits<std::size_t>::max(), 10, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kel4::TaskUnits(c.count, c.units), c.expected) << c.count << " x " << c.units;
  }
}

// The last row adds 4,294,967,295 units; the leading 0LL makes that sum long long, since kMax -
// kMin overflows int.
TEST(TaskUnits, SumsAreHeldWithinTheRangeOfInt) {
  const struct {
    int sum;
    long long units;
    int expected;
  } cases[] = {
      {0, 0, 0},          {40, 60, 100}, {kMax - 1, 1, kMax}, {kMax, 1, kMax},
      {kMax, kMax, kMax}, {5, -10, -5},  {kMin, -1, kMin},    {kMax, 0LL + kMax - kMin, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kel4::AddTaskUnits(c.sum, c.units), c.expected) << c.sum << " + " << c.units;
  }
}

}  // namespace
