// Task-unit arithmetic of progress reporting. Counts and sums are computed wide and
// held at the largest int, so that progress over any database is defined, never
// goes back, and ends at its total.
#ifndef VALIDATION_TASKUNITS_H_
#define VALIDATION_TASKUNITS_H_

#include <cstddef>
#include <limits>

namespace kel4 {

// count items of unitsEach (> 0) task units each.
inline int TaskUnits(std::size_t count, int unitsEach) {
  constexpr int kMax = std::numeric_limits<int>::max();
  if (count > static_cast<std::size_t>(kMax / unitsEach)) return kMax;
  return static_cast<int>(count) * unitsEach;
}

// sum + units, held within the range of int.
inline int AddTaskUnits(int sum, long long units) {
  const long long wide = sum + units;
  if (wide > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (wide < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(wide);
}

}  // namespace kel4

#endif  // VALIDATION_TASKUNITS_H_
