// LimitedDOMParser: the XML library's DOM parser, with its defaults but these:
// - it expands at most the library's default number of entities in a document (the
//   default limit of its SecurityManager, 50,000). A few hundred bytes of entities
//   nested in entities would otherwise keep a parse busy for minutes; past the
//   limit, the parse ends with the library's own fatal error;
// - while it lives, the library opens only regular files for reading on this thread
//   (RetryingFileMgr::RegularFilesOnly), so that no path blocks a parse.
//
// Every parser of the XML support is one. Internal to the XML support. Use it while
// the library is initialised.
#ifndef CHECKS_XML_LIMITEDDOMPARSER_H_
#define CHECKS_XML_LIMITEDDOMPARSER_H_

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "checks/xml/retryingfilemgr.h"

namespace kel4 {

namespace internal {
// A base of its own, so that the limits are set before the parser is made and
// outlive it.
struct ExpansionLimits {
  RetryingFileMgr::RegularFilesOnly regularFilesOnly;
  xercesc::SecurityManager limits;
};
}  // namespace internal

class LimitedDOMParser : private internal::ExpansionLimits, public xercesc::XercesDOMParser {
 public:
  LimitedDOMParser() { setSecurityManager(&limits); }
  LimitedDOMParser(const LimitedDOMParser&) = delete;
  LimitedDOMParser& operator=(const LimitedDOMParser&) = delete;
};

}  // namespace kel4

#endif  // CHECKS_XML_LIMITEDDOMPARSER_H_
