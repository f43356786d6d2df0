// Reading a project file: its URI entries, in document order.
//
// A URI entry is an element "attrVal", at any depth (inside another entry too),
// whose attribute "name" is "uri"; its URI is the value of the first child node of
// its second child node, the whitespace text between tags counting as a node:
//
//   <attrVal name="uri">
//     <string>a%20b.kel</string>
//   </attrVal>
//
// The entries end at the first one that cannot be read: an "attrVal" without a
// "name", an entry with fewer than two child nodes, a second child without a child,
// or a first grandchild without a value (an element). These are the entries that the
// project-file check lists as used URIs.
#ifndef DATAMODEL_STANDIN_MOUNT_PROJECTFILE_H_
#define DATAMODEL_STANDIN_MOUNT_PROJECTFILE_H_

#include <string>
#include <vector>

namespace kel4 {
namespace standin {
namespace mount {

// One URI entry of a project file: its URI as written, and the line of the node
// that holds it (the line on which its start tag, or the entity reference that
// holds it, ends).
struct UriEntry {
  std::string uri;
  int line = 0;
};

// Parses the project file at path and gives its URI entries; false, with the
// reason in problem, when the file cannot be read whole.
bool ParseProject(const std::string& path, std::vector<UriEntry>* entries, std::string* problem);

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_PROJECTFILE_H_
