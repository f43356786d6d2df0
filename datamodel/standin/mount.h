// Mounting a database from files.
//
// A project file is XML; each of its URI entries names one data file, in document
// order. A URI entry is an element "attrVal", at any depth (inside another entry
// too), whose attribute "name" is "uri"; its URI is the value of the first child node
// of its second child node, the whitespace text between tags counting as a node:
//
//   <attrVal name="uri">
//     <string>a%20b.kel</string>
//   </attrVal>
//
// The entries end at the first one that cannot be read: an "attrVal" without a
// "name", an entry with fewer than two child nodes, a second child without a child,
// or a first grandchild without a value (an element). These are the entries that the
// project-file check lists as used URIs. A problem with an entry names the line of
// its second child.
//
// A URI without a scheme is a path, percent-decoded, relative to the project file's
// folder unless it starts with '/'. A file: URI ("file:///path",
// "file://localhost/path" or "file:/path") names a file on this host by its absolute
// path, percent-decoded. Any other URI with a scheme (a letter, then letters, digits,
// '+', '-' and '.', then ':'), and a file: URI that names another host or no absolute
// path, names no file that is read: it is a problem, and the data source lists it as
// an unreadable file under the path it would be without the scheme. So does a URI
// that decodes to a name holding a NUL byte, listed as it decodes. A project path
// holding one mounts nothing.
// Every name is read as a local file and never as a URL, the project path too; a
// listed relative path whose first segment holds a colon starts with "./", so that
// it stays a path. A file is opened by the bytes of its name, whatever file manager
// the XML library has, and only when it is a regular file, without waiting: a FIFO,
// a device or a folder fails to open as a missing file does.
//
// Files are read as the validation library's checks read them (mount/sources.h,
// mount/parsebound.h): with the DTD and the external entities they name, read only
// from the folder of the file that names them, or below it, and never over the
// network; what a parse produces of entities and defaults, and what the reader keeps,
// is bounded by what it reads; entities nested in entities stop after 50,000
// expansions. A file past its bound, or whose parse runs out of memory, fails
// ("<path>: out of memory while parsing"), and the mount goes on.
//
// A data file is XML: a root element "kel" holding one element per object, "type",
// "value" or "metadata", with the attributes "id", "name", "uri"; "type" (the id of
// the object's type asset) on values and metadata; "owner" (the id of the asset it
// belongs to) on metadata; and, on any object, "version" and latest="false" (the
// object does not use its type's latest version). Ids read
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}". A reference to an id that no object has,
// or to an object of the wrong kind, is an invalid handle. An id names one object
// in the whole database, whatever its kind: the first one read with it. Each later
// object with that id (in the same file, another file, or a file the project names
// twice) is a problem that names both places, and it is left out of the database.
//
// All data files form one multi-file data source, named after the project file; the
// line of an object is the line on which its start tag ends. The instance also has
// an empty volatile data source. With migration, every object that does not use its type's
// latest version and names a valid type is migrated.
#ifndef DATAMODEL_STANDIN_MOUNT_H_
#define DATAMODEL_STANDIN_MOUNT_H_

#include <string>
#include <vector>

#include "kel/kel.h"

namespace kel4 {
namespace standin {

struct MountResult {
  // Null when the project file could not be read.
  KELPtr<IKELInstance> instance;
  // True when the project file and every data file were read whole, without a
  // problem.
  bool mounted = false;
  // One line for each file that could not be read, and why, and for each object
  // left out. A line shows each control byte (below 0x20, and DEL) of the names, URIs
  // and messages in it as "%XX", NUL as "%00", ESC as "%1B": a name may hold any
  // byte, and none may end the line or drive the terminal that shows it.
  std::vector<std::string> problems;
};

KEL4_API MountResult Mount(const std::string& projectPath, bool migrate);

}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_H_
