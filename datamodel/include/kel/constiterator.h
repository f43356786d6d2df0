// ConstIterator<T>: a read-only walk over a sequence the library hands out by value.
#ifndef KEL_CONSTITERATOR_H_
#define KEL_CONSTITERATOR_H_

#include <cstddef>
#include <utility>
#include <vector>

namespace kel4 {

template <class T>
class ConstIterator {
 public:
  explicit ConstIterator(std::vector<T> items) : items_(std::move(items)) {}

  bool AtEnd() const { return position_ >= items_.size(); }
  // The current element; only while AtEnd() is false.
  const T* Current() const { return &items_[position_]; }
  void Next() { ++position_; }

 private:
  std::vector<T> items_;
  std::size_t position_ = 0;
};

}  // namespace kel4

#endif  // KEL_CONSTITERATOR_H_
