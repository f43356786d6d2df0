// ParseBound: what one parse may make of what it reads.
//
// A parse reads bytes from its sources (the file, its DTD, the external entities they
// name) and produces from them: the text of every entity it expands, every attribute
// value and default it hands on, every declaration of a DTD, and a reader for every
// entity it opens. What a file writes out is read; what its entities and defaults
// make of it is produced, each time they are used. Production is free up to
// kFreeProduction bytes, and beyond that may be at most kProductionPerByte times what
// was read. Past that, the parse is refused at once: the library's
// OutOfMemoryException, with Passed() true, thrown at the next point where the
// library can take it without leaking what it was making (the next thing it hands the
// parser, or its next allocation once the reader being made or read is done with). So what a parse makes, and the time it
// takes, stay in proportion to what it read, whatever the file's shape: a file that
// writes out a million elements is read, one that makes them of a few entities is not.
//
// The library builds some values whole before it tells the parser of them (an
// attribute value made of entities; a default or an entity value in a DTD made of
// others). So the memory of the parse is bounded too, between two things the library
// hands the parser (an element, an entity, a declaration): its allocations, taken from
// the library's memory manager (XMLPlatformUtils::fgMemoryManager), may grow by at
// most kFreeMemory bytes, plus kMemoryPerByte for each byte read or produced in
// between (the readers aside, which hold nothing once done with). What the parser then keeps of what it was handed is counted as produced.
//
// The parser takes its memory from its ParseBound, which must outlive it. Use it on
// one thread, while the library is initialised.
#ifndef CHECKS_XML_PARSEBOUND_H_
#define CHECKS_XML_PARSEBOUND_H_

#include <sys/types.h>

#include <cstddef>
#include <set>
#include <utility>

#include <xercesc/framework/MemoryManager.hpp>

namespace kel4 {

constexpr std::size_t kFreeProduction = std::size_t{16} << 20;
constexpr std::size_t kProductionPerByte = 200;
constexpr std::size_t kFreeMemory = std::size_t{16} << 20;
constexpr std::size_t kMemoryPerByte = 128;

// What counts as produced, in bytes: two for each character of a text, and this much
// for each attribute default and declaration besides. A reader of an entity takes
// some microseconds to make, whatever the entity holds: it counts as this much.
constexpr std::size_t kProducedPerCharacter = 2;
constexpr std::size_t kProducedPerItem = 64;
constexpr std::size_t kProducedPerReader = 128;

class ParseBound final : public xercesc::MemoryManager {
 public:
  // Begins a parse: nothing read or produced, and what the parser's allocations hold
  // now is not counted.
  void Start();
  // Ends it: nothing is counted or refused until the next Start.
  void Stop();

  // Whether the file (device, inode) is opened for the first time in this parse. What
  // a source reads is read the first time its file is opened, and produced each time
  // after (an entity named twice makes its text twice).
  bool FirstOpening(dev_t device, ino_t inode);
  // count bytes were read from a source.
  void Read(std::size_t count);
  // count bytes were produced. Past the bound, the parse is refused at the next safe
  // point; nothing is thrown here, where the library may be making a reader.
  void Produce(std::size_t count);
  // The library hands the parser count bytes of what it produced, and has built all
  // it holds for them: as Produce, and the memory taken so far is accounted for.
  // Throws the library's OutOfMemoryException when the production has passed its
  // bound.
  void Hand(std::size_t count);

  // Whether the production passed its bound since the last Start, refused or not yet.
  bool Passed() const { return passed_ != 0; }

  // What the parse has read, and the bound it passed.
  std::size_t BytesRead() const { return read_; }
  std::size_t PassedBound() const { return passed_; }

  xercesc::MemoryManager* getExceptionMemoryManager() override;
  void* allocate(XMLSize_t size) override;
  void deallocate(void* block) override;

 private:
  [[noreturn]] void Refuse(std::size_t bound);
  // The memory the allocations may hold now.
  std::size_t MemoryBound() const;

  bool counting_ = false;
  bool readerFreed_ = false;  // a reader was done with since the production passed its bound
  std::size_t read_ = 0;
  std::size_t produced_ = 0;
  std::size_t producedByReaders_ = 0;
  std::size_t passed_ = 0;
  std::size_t inUse_ = 0;
  // At the last Hand (or Start): the memory held, and the bytes read and produced.
  std::size_t heldAtHand_ = 0;
  std::size_t countedAtHand_ = 0;
  std::set<std::pair<dev_t, ino_t>> files_;
};

}  // namespace kel4

#endif  // CHECKS_XML_PARSEBOUND_H_
