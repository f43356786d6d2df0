// The sources of one parse: the file parsed, and what it names.
//
// A file that may come from anyone names its DTD and external entities, and those
// name others in turn. They are read only when the XML library would read them as a
// local file (a path, or a file: URL of no host or of "localhost") inside the folder
// that holds the file parsed, or below it, once every symbolic link is followed.
// Anything else (a resource over the network, a file elsewhere on the machine, a link
// that leads out of the folder) gets a source that never opens: the library reports it
// at once as a file it could not open ("unable to open DTD document '...'", "unable to
// open external entity '...'"), without retries. So no byte from outside the
// database's folder reaches a parse, nor a report line quoting it.
//
// Every source counts what it reads against the parse's ParseBound (parsebound.h).
// Local files are opened through the library's file manager by the bytes of their
// names, so a name that is not UTF-8 names its own file; such a name is shown with its
// stray bytes as "%XX".
//
// Internal to the XML support. Use it while the library is initialised, on one thread.
#ifndef CHECKS_XML_PARSESOURCES_H_
#define CHECKS_XML_PARSESOURCES_H_

#include <memory>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include "checks/xml/parsebound.h"

namespace kel4 {

// The folder that holds what a parse may read, symbolic links followed; none at all
// when it is empty.
class ReadableFolder {
 public:
  ReadableFolder() = default;
  // The folder that holds the local file at path (relative to the working folder
  // unless it starts with '/').
  static ReadableFolder Holding(const std::string& path);

  // Whether the file at path (absolute, or relative to the working folder) lies in
  // the folder or below it, once its links are followed. A file that does not exist
  // lies where its deepest existing folder does.
  bool Holds(const std::string& path) const;

 private:
  std::string real_;  // the folder's real path; empty: none
};

// The file a parse reads: a system id as parse takes one (a path, or a URL), counted
// against bound. A path is opened by its bytes; a URL as the library opens it.
// readable is the folder of what the file may name.
struct ParsedFile {
  std::unique_ptr<xercesc::InputSource> source;
  ReadableFolder readable;
};
ParsedFile OpenParsedFile(const char* systemId, ParseBound& bound);

// The entity resolver of a parse: gives every DTD and external entity a source, read
// under the rule above and counted against bound.
class ConfinedResources final : public xercesc::XMLEntityResolver {
 public:
  explicit ConfinedResources(ParseBound& bound) : bound_(bound) {}

  // What may be read from now on: what folder holds.
  void Confine(const ReadableFolder& folder) { folder_ = folder; }

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

 private:
  ParseBound& bound_;
  ReadableFolder folder_;
};

}  // namespace kel4

#endif  // CHECKS_XML_PARSESOURCES_H_
