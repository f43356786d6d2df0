// Reading a data file: the objects it writes, before their references are resolved.
//
// A data file is XML: a root element "kel" holding one element per object, "type",
// "value" or "metadata", with the attributes "id", "name", "uri"; "type" (the id of
// the object's type asset) on values and metadata; "owner" (the id of the asset it
// belongs to) on metadata; and, on any object, "version" and latest="false" (the
// object does not use its type's latest version). The line of an object is the line
// on which its start tag ends.
#ifndef DATAMODEL_STANDIN_MOUNT_DATAFILE_H_
#define DATAMODEL_STANDIN_MOUNT_DATAFILE_H_

#include <string>
#include <vector>

#include "datamodel/standin/database.h"

namespace kel4 {
namespace standin {
namespace mount {

// One object as a data file writes it, before its references are resolved.
struct Written {
  ObjectSpec object;
  std::string type;
  std::string owner;
  int file = -1;  // index into the data source's files
};

// Parses the data file at path and appends its objects to objects; false, with the
// reason in problem, when the file cannot be read whole (objects then holds what
// was read before the problem).
bool ParseDataFile(const std::string& path, std::vector<Written>* objects, std::string* problem);

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_DATAFILE_H_
