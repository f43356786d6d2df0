// CVector<T>: a growable array with a virtual destructor and a virtual Clone.
//
// The array owns its storage and its elements, nothing else: for an array of
// pointers, no operation deletes what the pointers point to. Growth copies every
// element into a new block, in index order, and then destroys the old ones; an
// append that does not fit makes the capacity twice the size it needs. When an
// element's copy throws, a growth leaves the array as it was and a copy construction
// frees what it made. The index operator throws IndexOutOfRangeException for an
// index at or above Size().
#ifndef KEL_BASE_CVECTOR_H_
#define KEL_BASE_CVECTOR_H_

#include <cstddef>
#include <new>
#include <utility>

namespace kel4 {

// Thrown by value by CVector::operator[] for an index at or above the count.
class IndexOutOfRangeException {};

template <class T>
class CVector {
 public:
  CVector() = default;

  CVector(const CVector& source)
      : count_(0), capacity_(source.capacity_), items_(Allocate(source.capacity_)) {
    try {
      CopyFrom(source);
    } catch (...) {
      // No destructor runs for a constructor that throws: free what was made.
      DestroyAll();
      Free(items_);
      throw;
    }
  }

  CVector& operator=(const CVector& source) {
    if (this == &source) return *this;
    T* const fresh = Allocate(source.capacity_);
    DestroyAll();
    count_ = 0;
    Free(items_);
    items_ = fresh;
    capacity_ = source.capacity_;
    CopyFrom(source);
    return *this;
  }

  virtual ~CVector() {
    DestroyAll();
    Free(items_);
  }

  // A new array on the heap, copied from this one; the caller owns it.
  virtual CVector* Clone() const { return new CVector(*this); }

  T& operator[](std::size_t index) {
    if (index >= count_) throw IndexOutOfRangeException();
    return items_[index];
  }
  const T& operator[](std::size_t index) const {
    if (index >= count_) throw IndexOutOfRangeException();
    return items_[index];
  }

  std::size_t Size() const { return count_; }
  std::size_t Capacity() const { return capacity_; }

  void PushBack(const T& value) {
    if (count_ + 1 > capacity_) {
      // value may be an element of this array: copy it before the storage moves.
      T copy(value);
      Reserve(count_ + 1);
      new (items_ + count_) T(std::move(copy));
    } else {
      new (items_ + count_) T(value);
    }
    ++count_;
  }

  // Makes room for n elements: when n is above the capacity, the capacity becomes 2n.
  void Reserve(std::size_t n) {
    if (n > capacity_) Reallocate(2 * n);
  }

  // Moves the elements into new storage for n elements, when n is above the capacity.
  // Every element is copied before the old ones are destroyed, so that a copy that
  // throws leaves the array as it was.
  void Reallocate(std::size_t n) {
    if (n <= capacity_) return;
    T* const fresh = Allocate(n);
    std::size_t copied = 0;
    try {
      for (; copied < count_; ++copied) new (fresh + copied) T(items_[copied]);
    } catch (...) {
      Destroy(fresh, copied);
      Free(fresh);
      throw;
    }
    DestroyAll();
    Free(items_);
    items_ = fresh;
    capacity_ = n;
  }

  // Forgets the elements (destroying them); the storage stays for later appends.
  void Clear() {
    DestroyAll();
    count_ = 0;
  }

 private:
  static T* Allocate(std::size_t n) {
    return n == 0 ? nullptr : static_cast<T*>(::operator new(n * sizeof(T)));
  }
  static void Free(T* items) { ::operator delete(items); }

  // Copies source's elements into this array's storage, which holds none.
  void CopyFrom(const CVector& source) {
    for (; count_ < source.count_; ++count_) new (items_ + count_) T(source.items_[count_]);
  }
  static void Destroy(T* items, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) items[i].~T();
  }
  void DestroyAll() { Destroy(items_, count_); }

  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  T* items_ = nullptr;
};

}  // namespace kel4

#endif  // KEL_BASE_CVECTOR_H_
