// LimitedDOMParser: the XML library's DOM parser, set up to read a file that may
// come from anyone. It keeps the library's defaults but these:
// - it expands at most the library's default number of entities in a document (the
//   default limit of its SecurityManager, 50,000). A few hundred bytes of entities
//   nested in entities would otherwise keep a parse busy for minutes; past the
//   limit, the parse ends with the library's own fatal error;
// - while it lives, the library opens only regular files for reading on this thread
//   (RetryingFileMgr::RegularFilesOnly), so that no path blocks a parse;
// - ParseFile reads what the parsed file names (its DTD, its external entities) only
//   when it is a local file, as the library reads it: a resource that would be
//   fetched over the network fails to open at once, and the library reports it as
//   a file that cannot be opened ("unable to open DTD document 'http://...'"). No
//   schema that the file names is loaded: the file is validated against what
//   loadGrammar loaded before, and nothing else;
// - ParseFile bounds the memory of the parse in proportion to the file: the parser
//   may take at most kBaseAllowance bytes, plus kAllowancePerByte for each byte of
//   the file, beyond what it held before the parse (the schema the host gave). Past
//   that, the parse ends with a parse-error line that says so, as it does when the
//   machine has no more memory to give.
//
// Every parser of the XML support is one. Internal to the XML support. Use it while
// the library is initialised, on one thread.
#ifndef CHECKS_XML_LIMITEDDOMPARSER_H_
#define CHECKS_XML_LIMITEDDOMPARSER_H_

#include <cstddef>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include "checks/xml/myerrorhandler.h"
#include "checks/xml/retryingfilemgr.h"

namespace kel4 {

// The memory a parse may take: this many bytes whatever the file (a small file of
// any shape takes far less, and a document stops at the limit on expansions before
// it takes this much) ...
constexpr std::size_t kBaseAllowance = std::size_t{16} << 20;
// ... and this many for each byte of the file: a data file's DOM takes about 12, one
// of the most closely packed elements and attributes up to 100.
constexpr std::size_t kAllowancePerByte = 128;

namespace internal {

// The memory of one parser: the library's allocations, taken from the library's
// memory manager (XMLPlatformUtils::fgMemoryManager), counted, and refused beyond a
// limit with the library's OutOfMemoryException.
class BoundedMemory final : public xercesc::MemoryManager {
 public:
  // From now on, allocations may hold at most allowance bytes more than they hold.
  void Allow(std::size_t allowance);
  // Whether an allocation was refused for the limit since the last Allow.
  bool Refused() const { return refused_; }

  xercesc::MemoryManager* getExceptionMemoryManager() override;
  void* allocate(XMLSize_t size) override;
  void deallocate(void* block) override;

 private:
  std::size_t inUse_ = 0;
  std::size_t limit_ = ~std::size_t{0};
  bool refused_ = false;
};

// Leaves every local resource to the library and refuses the others.
class LocalResourcesOnly final : public xercesc::XMLEntityResolver {
 public:
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;
};

// A base of its own, so that the limits are set before the parser is made and
// outlive it.
struct ParserLimits {
  RetryingFileMgr::RegularFilesOnly regularFilesOnly;
  xercesc::SecurityManager expansions;
  BoundedMemory memory;
  LocalResourcesOnly resources;
};

}  // namespace internal

class LimitedDOMParser : private internal::ParserLimits, public xercesc::XercesDOMParser {
 public:
  LimitedDOMParser();
  LimitedDOMParser(const LimitedDOMParser&) = delete;
  LimitedDOMParser& operator=(const LimitedDOMParser&) = delete;

  // Parses the file at path as parse does, within the limits above, with handler
  // as the error handler from now on: every problem of the parse reaches it, and so
  // does the line of a parse that ran out of memory. Throws what parse throws, but
  // for the library's OutOfMemoryException.
  void ParseFile(const char* path, MyErrorHandler& handler);
};

}  // namespace kel4

#endif  // CHECKS_XML_LIMITEDDOMPARSER_H_
