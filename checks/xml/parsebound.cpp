#include "checks/xml/parsebound.h"

#include <algorithm>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace kel4 {
namespace {

using xercesc::XMLPlatformUtils;

constexpr std::size_t kUnbounded = ~std::size_t{0};
// Each block carries its size in front of it, at the alignment of any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// a + b, or kUnbounded when that does not fit.
std::size_t Sum(std::size_t a, std::size_t b) { return a > kUnbounded - b ? kUnbounded : a + b; }
// a * b, or kUnbounded when that does not fit.
std::size_t Product(std::size_t a, std::size_t b) {
  return b != 0 && a > kUnbounded / b ? kUnbounded : a * b;
}

// The size of the block the library asks for each reader it makes: one for every
// entity it expands, in a document, an attribute value or a DTD, and nothing else
// has it. A reader holds buffers of some 160 KB, so that even an entity of no text
// takes time to expand.
XMLSize_t ReaderBlock() {
  return XMLPlatformUtils::alignPointerForNewBlockAllocation(sizeof(xercesc::MemoryManager*)) +
         sizeof(xercesc::XMLReader);
}

}  // namespace

void ParseBound::Start() {
  counting_ = true;
  readerFreed_ = false;
  read_ = 0;
  produced_ = 0;
  producedByReaders_ = 0;
  passed_ = 0;
  heldAtHand_ = inUse_;
  countedAtHand_ = 0;
  files_.clear();
}

void ParseBound::Stop() { counting_ = false; }

bool ParseBound::FirstOpening(dev_t device, ino_t inode) {
  return files_.emplace(device, inode).second;
}

void ParseBound::Read(std::size_t count) { read_ = Sum(read_, count); }

void ParseBound::Produce(std::size_t count) {
  produced_ = Sum(produced_, count);
  if (!counting_ || passed_ != 0 || produced_ <= kFreeProduction) return;
  const std::size_t bound = std::max(kFreeProduction, Product(kProductionPerByte, read_));
  if (produced_ > bound) passed_ = bound;
}

void ParseBound::Hand(std::size_t count) {
  Produce(count);
  if (counting_ && passed_ != 0) Refuse(passed_);
  heldAtHand_ = inUse_;
  countedAtHand_ = Sum(read_, produced_ - producedByReaders_ - count);
}

void ParseBound::Refuse(std::size_t bound) {
  // Once: what the library does on its way out of the parse is not refused again.
  counting_ = false;
  passed_ = bound;
  throw xercesc::OutOfMemoryException();
}

std::size_t ParseBound::MemoryBound() const {
  const std::size_t since = Sum(read_, produced_ - producedByReaders_) - countedAtHand_;
  return Sum(heldAtHand_, Sum(kFreeMemory, Product(kMemoryPerByte, since)));
}

xercesc::MemoryManager* ParseBound::getExceptionMemoryManager() {
  return XMLPlatformUtils::fgMemoryManager;
}

void* ParseBound::allocate(XMLSize_t size) {
  if (size > kUnbounded - kHeader) throw xercesc::OutOfMemoryException();
  if (counting_) {
    static const XMLSize_t kReaderBlock = ReaderBlock();
    if (size == kReaderBlock) {
      Produce(kProducedPerReader);
      producedByReaders_ = Sum(producedByReaders_, kProducedPerReader);
    }
    if (passed_ != 0 && readerFreed_) Refuse(passed_);
    const std::size_t bound = MemoryBound();
    if (Sum(inUse_, size) > bound) Refuse(bound - heldAtHand_);
  }
  // The library's own manager, the host's if it gave one, throws when it has none.
  void* const block = XMLPlatformUtils::fgMemoryManager->allocate(size + kHeader);
  *static_cast<std::size_t*>(block) = size;
  inUse_ += size;
  return static_cast<char*>(block) + kHeader;
}

void ParseBound::deallocate(void* block) {
  if (block == nullptr) return;
  char* const start = static_cast<char*>(block) - kHeader;
  const std::size_t size = *reinterpret_cast<std::size_t*>(start);
  static const XMLSize_t kReaderBlock = ReaderBlock();
  if (size == kReaderBlock && passed_ != 0) readerFreed_ = true;
  inUse_ -= size;
  XMLPlatformUtils::fgMemoryManager->deallocate(start);
}

}  // namespace kel4
