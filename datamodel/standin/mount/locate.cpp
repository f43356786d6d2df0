#include "datamodel/standin/mount/locate.h"

namespace kel4 {
namespace standin {
namespace mount {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The length of the scheme that text starts with ("http" in "http://host/"), or 0:
// a letter, then letters, digits, '+', '-' and '.', up to a colon.
std::size_t SchemeLength(const std::string& text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !letter(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

bool EqualsIgnoringCase(const std::string& text, const char* lowercase) {
  std::size_t i = 0;
  for (; i < text.size() && lowercase[i] != '\0'; ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lowercase[i]) return false;
  }
  return i == text.size() && lowercase[i] == '\0';
}

// A path that names the same file as path and that no one reads as a URL: a
// relative path whose first segment holds a colon gets "./" in front.
std::string LocalPath(const std::string& path) {
  return SchemeLength(path) > 0 ? "./" + path : path;
}

}  // namespace

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

DataFile Locate(const std::string& uri, const std::string& folder) {
  const std::size_t scheme = SchemeLength(uri);
  const std::string decoded = PercentDecoded(uri);
  const std::string relative =
      LocalPath(!decoded.empty() && decoded[0] == '/' ? decoded : folder + decoded);
  const std::string quoted = "'" + uri + "'";
  // A name with a NUL byte in it names no file. It is listed as it is, so that
  // whoever reads the list meets the byte rather than another name.
  auto named = [&](const std::string& path) {
    if (path.find('\0') == std::string::npos) return DataFile{path, std::string()};
    return DataFile{
        path, "the URI " + quoted + " decodes to a name holding a NUL byte, which names no file"};
  };
  auto refused = [&](const std::string& why) { return DataFile{relative, why}; };
  if (scheme == 0) return named(relative);
  if (!EqualsIgnoringCase(uri.substr(0, scheme), "file")) {
    return refused("the URI " + quoted + " has the scheme '" + uri.substr(0, scheme) +
                   "'; a data file is named by a path or a file: URI");
  }
  std::string path = uri.substr(scheme + 1);
  if (path.compare(0, 2, "//") == 0) {
    const std::size_t slash = path.find('/', 2);
    const std::string host = path.substr(2, slash == std::string::npos ? slash : slash - 2);
    if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) {
      return refused("the file: URI " + quoted + " names the host '" + host +
                     "'; only local files are read");
    }
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  if (path.empty() || path[0] != '/') {
    return refused("the file: URI " + quoted + " has no absolute path");
  }
  return named(PercentDecoded(path));
}

}  // namespace mount
}  // namespace standin
}  // namespace kel4
