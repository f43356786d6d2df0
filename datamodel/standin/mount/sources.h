// The sources of one parse of the mount: the file read, and what it names.
//
// The mount opens every file itself, by the bytes of its name and whatever file
// manager the XML library has: only a regular file is opened, without waiting (a
// FIFO, a device or a folder fails to open as a missing file does), and no terminal
// becomes the controlling terminal. What a file names (its DTD, its external
// entities, and what those name in turn) is read only when the library would read it
// as a local file (a path, or a file: URL of no host or of "localhost") inside the
// folder that holds the file read, or below it, once every symbolic link is followed.
// Anything else, a resource over the network included, gets a source that never
// opens, and the library reports it at once as a file it could not open. So the mount
// reads what the validation library's parses read, and nothing from outside the
// database's folder.
//
// Every source counts what it reads against the parse's ParseBound (parsebound.h).
// Use it while the XML library is initialised, on one thread.
#ifndef DATAMODEL_STANDIN_MOUNT_SOURCES_H_
#define DATAMODEL_STANDIN_MOUNT_SOURCES_H_

#include <map>
#include <memory>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include "datamodel/standin/mount/parsebound.h"

namespace kel4 {
namespace standin {
namespace mount {

// The folder that holds what a parse may read, symbolic links followed; none at all
// when it is empty.
class ReadableFolder {
 public:
  ReadableFolder() = default;
  // The folder that holds the file at path (relative to the working folder unless it
  // starts with '/').
  static ReadableFolder Holding(const std::string& path);

  // Whether the file at path (absolute, or relative to the working folder) lies in
  // the folder or below it, once its links are followed. A file that does not exist
  // lies where its deepest existing folder does.
  bool Holds(const std::string& path) const;

 private:
  std::string real_;  // the folder's real path; empty: none
};

// The sources of one parse, each counted against bound: the file read, and, as the
// entity resolver, what it names under the rule above.
class ParseSources final : public xercesc::XMLEntityResolver {
 public:
  explicit ParseSources(ParseBound& bound) : bound_(bound) {}

  // The source of the file at path (its bytes), whose folder holds what it may name.
  std::unique_ptr<xercesc::InputSource> File(const std::string& path);

  // The path of the file a source of this parse was made for, known to the library
  // as systemId; "" for none.
  std::string PathOf(const XMLCh* systemId) const;

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

 private:
  // A source for the file at path, known to the library as systemId.
  xercesc::InputSource* Source(const std::string& path, const XMLCh* systemId);

  ParseBound& bound_;
  ReadableFolder folder_;
  std::map<std::u16string, std::string> paths_;  // of the sources made, by system id
};

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_SOURCES_H_
