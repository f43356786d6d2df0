// LimitedDOMParser: the XML library's DOM parser, set up to read a file that may
// come from anyone. It keeps the library's defaults but these:
// - it expands at most the library's default number of entities in a document (the
//   default limit of its SecurityManager, 50,000); past the limit, the parse ends
//   with the library's own fatal error;
// - while it lives, the library opens only regular files for reading on this thread
//   (RetryingFileMgr::RegularFilesOnly), so that no path blocks a parse;
// - ParseFile reads what the parsed file names (its DTD, its external entities) only
//   from the folder that holds the file, or below it, and never over the network
//   (parsesources.h): anything else fails to open at once, and the library reports
//   it as a file that cannot be opened ("unable to open DTD document 'http://...'").
//   No schema that the file names is loaded: the file is validated against what
//   loadGrammar loaded before, and nothing else;
// - ParseFile bounds what the parse makes of what it reads, and its memory
//   (parsebound.h): the text of the entities it expands, the attribute values and
//   defaults it hands on and the declarations of its DTD count against the bytes it
//   reads from every source. Past the bound, the parse ends with a parse-error line
//   that says so, as it does when the machine has no more memory to give.
//
// Every parser of the XML support is one. Internal to the XML support. Use it while
// the library is initialised, on one thread.
#ifndef CHECKS_XML_LIMITEDDOMPARSER_H_
#define CHECKS_XML_LIMITEDDOMPARSER_H_

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "checks/xml/myerrorhandler.h"
#include "checks/xml/parsebound.h"
#include "checks/xml/parsesources.h"
#include "checks/xml/retryingfilemgr.h"

namespace kel4 {
namespace internal {

// A base of its own, so that the limits are set before the parser is made and
// outlive it.
struct ParserLimits {
  RetryingFileMgr::RegularFilesOnly regularFilesOnly;
  xercesc::SecurityManager expansions;
  ParseBound bound;
  ConfinedResources resources{bound};
};

}  // namespace internal

class LimitedDOMParser : private internal::ParserLimits, public xercesc::XercesDOMParser {
 public:
  LimitedDOMParser();
  LimitedDOMParser(const LimitedDOMParser&) = delete;
  LimitedDOMParser& operator=(const LimitedDOMParser&) = delete;

  // Parses the file at path (a path or a URL) as parse does, within the limits above,
  // with handler as the error handler from now on: every problem of the parse reaches
  // it, and so does the line of a parse that ran out of memory or passed its bound.
  // Throws what parse throws, but for the library's OutOfMemoryException.
  void ParseFile(const char* path, MyErrorHandler& handler);

  // What the library hands the parser, counted as produced before the parser takes it.
  void startElement(const xercesc::XMLElementDecl& declaration, const unsigned int urlId,
                    const XMLCh* const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                    const XMLSize_t count, const bool isEmpty, const bool isRoot) override;
  void startEntityReference(const xercesc::XMLEntityDecl& entity) override;
  void attDef(const xercesc::DTDElementDecl& element, const xercesc::DTDAttDef& attribute,
              const bool ignoring) override;
  void doctypeComment(const XMLCh* const comment) override;
  void doctypePI(const XMLCh* const target, const XMLCh* const data) override;
  void doctypeWhitespace(const XMLCh* const chars, const XMLSize_t length) override;
  void elementDecl(const xercesc::DTDElementDecl& declaration, const bool isIgnored) override;
  void entityDecl(const xercesc::DTDEntityDecl& entity, const bool isPEDecl,
                  const bool isIgnored) override;
  void notationDecl(const xercesc::XMLNotationDecl& notation, const bool isIgnored) override;
};

}  // namespace kel4

#endif  // CHECKS_XML_LIMITEDDOMPARSER_H_
