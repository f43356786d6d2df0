// Where a project file's URI entry points: the data file it names, or why it names
// none.
//
// A URI without a scheme is a path, percent-decoded, relative to the project file's
// folder unless it starts with '/'. A file: URI ("file:///path",
// "file://localhost/path" or "file:/path") names a file on this host by its absolute
// path, percent-decoded. Any other URI with a scheme (a letter, then letters, digits,
// '+', '-' and '.', then ':'), and a file: URI that names another host or no absolute
// path, names no file that is read. So does a URI that decodes to a name holding a
// NUL byte. A listed relative path whose first segment holds a colon starts with
// "./", so that no one reads it as a URL.
#ifndef DATAMODEL_STANDIN_MOUNT_LOCATE_H_
#define DATAMODEL_STANDIN_MOUNT_LOCATE_H_

#include <string>

namespace kel4 {
namespace standin {
namespace mount {

// The data file a URI entry names: its path, or, when it names no local file, why
// not (and the path the data source lists for it).
struct DataFile {
  std::string path;
  std::string refusal;
};

// The file that uri names, relative to folder (ending in '/', or empty).
DataFile Locate(const std::string& uri, const std::string& folder);

// The folder of path, with its final '/'; "" when path has none.
std::string Folder(const std::string& path);

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_LOCATE_H_
