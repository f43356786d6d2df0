// The XML library's memory as a host hands it out: while bounded, an allocation that
// would take more than the bound in use at once throws the library's
// OutOfMemoryException, as the library's own manager does when the system has no
// more memory to give. Give it to the library's first initialisation.
#ifndef TESTS_HOSTMEMORY_H_
#define TESTS_HOSTMEMORY_H_

#include <cstddef>
#include <cstdlib>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/internal/MemoryManagerImpl.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

namespace testsupport {

class HostMemory final : public xercesc::MemoryManager {
 public:
  explicit HostMemory(XMLSize_t bound) : bound_(bound) {}

  bool bounded = false;

  xercesc::MemoryManager* getExceptionMemoryManager() override { return &unbounded_; }
  void* allocate(XMLSize_t size) override {
    if (bounded && inUse_ + size > bound_) throw xercesc::OutOfMemoryException();
    void* const block = std::malloc(kHeader + size);
    if (block == nullptr) throw xercesc::OutOfMemoryException();
    *static_cast<XMLSize_t*>(block) = size;
    inUse_ += size;
    return static_cast<char*>(block) + kHeader;
  }
  void deallocate(void* p) override {
    if (p == nullptr) return;
    char* const block = static_cast<char*>(p) - kHeader;
    inUse_ -= *reinterpret_cast<XMLSize_t*>(block);
    std::free(block);
  }

 private:
  // Each block starts with its size, in room that keeps what follows aligned.
  static constexpr XMLSize_t kHeader = alignof(std::max_align_t);
  const XMLSize_t bound_;
  XMLSize_t inUse_ = 0;
  xercesc::MemoryManagerImpl unbounded_;
};

}  // namespace testsupport

#endif  // TESTS_HOSTMEMORY_H_
