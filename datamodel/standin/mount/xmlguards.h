// The guards under which the mount reads a database's XML files.
//
// A file that may come from anyone is read only within these rules: its sources are
// opened as sources.h says (regular files only, without waiting; what a file names
// only from its own folder; nothing over the network); entities nested in entities
// stop after 50,000 expansions; and what the parse makes of what it reads is bounded
// (parsebound.h). Memory running out, or the bound passed, fails the file being read,
// never the mount.
#ifndef DATAMODEL_STANDIN_MOUNT_XMLGUARDS_H_
#define DATAMODEL_STANDIN_MOUNT_XMLGUARDS_H_

#include <functional>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "datamodel/standin/mount/parsebound.h"
#include "datamodel/standin/mount/sources.h"

namespace kel4 {
namespace standin {
namespace mount {

// Initialises the XML library for the length of a mount.
class XmlLibrary {
 public:
  XmlLibrary();
  ~XmlLibrary();
  XmlLibrary(const XmlLibrary&) = delete;
  XmlLibrary& operator=(const XmlLibrary&) = delete;
};

// Parse problems end the parse of a file.
class StopAtErrors : public xercesc::DefaultHandler {
 public:
  void error(const xercesc::SAXParseException& e) override { throw e; }
  void fatalError(const xercesc::SAXParseException& e) override { throw e; }
};

// What a parser of the mount must be given: the limit on expansions (its security
// manager), the bound (its memory manager) and the sources (its entity resolver).
struct ParseLimits {
  xercesc::SecurityManager expansions;
  ParseBound bound;
  ParseSources sources{bound};
};

// Reads the file at path (its bytes) by handing its source to parse, with the limits
// its parser must take; false, with the reason in problem, when it cannot. The path is
// never read as a URL, nor cut short at a NUL byte. A problem in a file the first one
// names is told with that file's path. Memory running out fails the file, whether the
// XML library or the handler ran out, or the parse passed its bound.
bool ReadFile(const std::string& path, std::string* problem,
              const std::function<void(const xercesc::InputSource& source,
                                       ParseLimits& limits)>& parse);

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_XMLGUARDS_H_
