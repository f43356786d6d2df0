#include "datamodel/standin/mount/sources.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLBuffer.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUri.hpp>

#include "datamodel/standin/mount/problemtext.h"

namespace kel4 {
namespace standin {
namespace mount {
namespace {

namespace xml = xercesc;

// The library's UTF-16 form of an 8-bit text, released when it ends.
class Wide {
 public:
  explicit Wide(const std::string& text)
      : text_(xml::XMLString::transcode(text.c_str(), xml::XMLPlatformUtils::fgMemoryManager)) {}
  ~Wide() { xml::XMLString::release(&text_, xml::XMLPlatformUtils::fgMemoryManager); }
  Wide(const Wide&) = delete;
  Wide& operator=(const Wide&) = delete;

  const XMLCh* Get() const { return text_; }

 private:
  XMLCh* text_;
};

std::string Narrow(const XMLCh* text) {
  if (text == nullptr) return std::string();
  char* narrow = xml::XMLString::transcode(text, xml::XMLPlatformUtils::fgMemoryManager);
  const std::string copy(narrow);
  xml::XMLString::release(&narrow, xml::XMLPlatformUtils::fgMemoryManager);
  return copy;
}

// The path of a file: URL that names a local file (no host, or "localhost"), with its
// escapes decoded as the library decodes them; false for any other URL.
bool LocalFilePath(const xml::XMLURL& url, std::string* path) {
  if (url.getProtocol() != xml::XMLURL::File) return false;
  const XMLCh* const host = url.getHost();
  if (host != nullptr && *host != 0 &&
      xml::XMLString::compareIString(host, xml::XMLUni::fgLocalHostString) != 0) {
    return false;
  }
  std::vector<XMLCh> decoded;
  for (const XMLCh* p = url.getPath(); p != nullptr && *p != 0; ++p) {
    if (*p != u'%') {
      decoded.push_back(*p);
      continue;
    }
    if (!xml::XMLString::isHex(p[1]) || !xml::XMLString::isHex(p[2])) return false;
    const auto value = [](XMLCh c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; };
    decoded.push_back(static_cast<XMLCh>(value(p[1]) * 16 + value(p[2])));
    p += 2;
  }
  decoded.push_back(0);
  *path = Narrow(decoded.data());
  return !path->empty();
}

// Throws the library's exception for a file that cannot be read, as its own file
// streams do.
[[noreturn]] void CannotRead() {
  ThrowXMLwithMemMgr(xml::XMLPlatformUtilsException, xml::XMLExcepts::File_CouldNotReadFromFile,
                     xml::XMLPlatformUtils::fgMemoryManager);
}

// Reads an open regular file and counts what it reads: as read the first time the
// file is opened in the parse, and as produced after. Owns the descriptor.
//
// The library makes its reader of an entity around the stream and reads from it at
// once; a failure to read there would lose the reader's buffers and the stream, the
// descriptor with it. A file that cannot be read at all fails when it is opened
// (LocalFile); one that fails at that first read all the same reads as ending there,
// and the next read, where the library can take it, throws.
class FileStream final : public xml::BinInputStream {
 public:
  FileStream(int fd, ParseBound& bound, bool firstOpening)
      : fd_(fd), bound_(bound), firstOpening_(firstOpening) {}
  ~FileStream() override { close(fd_); }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  XMLFilePos curPos() const override { return position_; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    if (failed_) CannotRead();
    ssize_t count;
    do {
      count = read(fd_, toFill, maxToRead);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
      if (!read_) {
        read_ = failed_ = true;
        return 0;
      }
      CannotRead();
    }
    read_ = true;
    position_ += static_cast<XMLFilePos>(count);
    if (firstOpening_) {
      bound_.Read(static_cast<std::size_t>(count));
    } else {
      bound_.Produce(static_cast<std::size_t>(count));
    }
    return static_cast<XMLSize_t>(count);
  }
  const XMLCh* getContentType() const override { return nullptr; }

 private:
  const int fd_;
  ParseBound& bound_;
  const bool firstOpening_;
  bool read_ = false;    // readBytes was called
  bool failed_ = false;  // the first read failed
  XMLFilePos position_ = 0;
};

// The regular file at path (its bytes), opened without waiting when the library
// reads it.
class LocalFile final : public xml::InputSource {
 public:
  LocalFile(const std::string& path, const XMLCh* systemId, ParseBound& bound)
      : path_(path), bound_(bound) {
    setSystemId(systemId);
  }

  xml::BinInputStream* makeStream() const override {
    // Without O_NONBLOCK the open itself of a FIFO waits for a writer; O_NOCTTY: a
    // terminal opened here never becomes the process's controlling one.
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      close(fd);
      return nullptr;
    }
    // A file that opens but cannot be read (/proc/self/mem at its start) fails here,
    // before the library makes anything around it.
    XMLByte probe;
    ssize_t probed;
    do {
      probed = pread(fd, &probe, 1, 0);
    } while (probed < 0 && errno == EINTR);
    if (probed < 0) {
      close(fd);
      CannotRead();
    }
    return new FileStream(fd, bound_, bound_.FirstOpening(status.st_dev, status.st_ino));
  }

 private:
  const std::string path_;
  ParseBound& bound_;
};

// A source that never opens: the library reports it as a file it could not open.
class Unopened final : public xml::InputSource {
 public:
  explicit Unopened(const XMLCh* systemId) { setSystemId(systemId); }
  xml::BinInputStream* makeStream() const override { return nullptr; }
};

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return std::string();
  return std::string(here) + "/" + path;
}

// The real path of path, or "" when it has none.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) == nullptr ? std::string() : std::string(real);
}

}  // namespace

ReadableFolder ReadableFolder::Holding(const std::string& path) {
  const std::string absolute = Absolute(path);
  ReadableFolder folder;
  const std::size_t slash = absolute.rfind('/');
  if (slash == std::string::npos) return folder;
  folder.real_ = RealPath(slash == 0 ? "/" : absolute.substr(0, slash));
  return folder;
}

bool ReadableFolder::Holds(const std::string& path) const {
  if (real_.empty() || path.empty()) return false;
  std::string absolute = Absolute(path);
  // The deepest folder of path that exists, with what follows it: a name that does
  // not exist cannot be a link, and one that is "." or ".." after it names nothing.
  std::string real = RealPath(absolute);
  if (real.empty()) {
    std::string rest;
    while (real.empty()) {
      const std::size_t slash = absolute.rfind('/');
      if (slash == std::string::npos) return false;
      const std::string last = absolute.substr(slash + 1);
      if (last == "." || last == "..") return false;
      rest = rest.empty() ? last : last + "/" + rest;
      absolute.erase(slash);
      real = RealPath(absolute.empty() ? "/" : absolute);
    }
    real += (real == "/" ? "" : "/") + rest;
  }
  const std::string within = real_ == "/" ? real_ : real_ + "/";
  return real.size() > within.size() && real.compare(0, within.size(), within) == 0;
}

std::unique_ptr<xml::InputSource> ParseSources::File(const std::string& path) {
  folder_ = ReadableFolder::Holding(path);
  // The library names a local file by its absolute path. A name that is not UTF-8
  // would come back from the library as another name: it is known by its stray bytes
  // escaped, and opened by its own bytes.
  const Wide wide(path);
  const bool utf8 = Narrow(wide.Get()) == path;
  const Wide named(utf8 ? path : WithStrayBytesEscaped(path));
  const xml::LocalFileInputSource absolute(named.Get(), xml::XMLPlatformUtils::fgMemoryManager);
  return std::unique_ptr<xml::InputSource>(Source(path, absolute.getSystemId()));
}

std::string ParseSources::PathOf(const XMLCh* systemId) const {
  if (systemId == nullptr) return std::string();
  const auto found = paths_.find(std::u16string(systemId));
  return found == paths_.end() ? std::string() : found->second;
}

xml::InputSource* ParseSources::resolveEntity(xml::XMLResourceIdentifier* resource) {
  const XMLCh* const systemId = resource->getSystemId();
  const XMLCh* const base = resource->getBaseURI();
  xml::XMLURL url(xml::XMLPlatformUtils::fgMemoryManager);
  std::string path;
  if (!url.setURL(base, systemId, url) || url.isRelative()) {
    // A path, relative to the file that names it, as the library weaves it.
    xml::XMLBuffer normalized(1023, xml::XMLPlatformUtils::fgMemoryManager);
    xml::XMLUri::normalizeURI(systemId, normalized);
    const xml::LocalFileInputSource named(base, normalized.getRawBuffer(),
                                          xml::XMLPlatformUtils::fgMemoryManager);
    path = Narrow(named.getSystemId());
    if (folder_.Holds(path)) return Source(path, named.getSystemId());
  } else if (LocalFilePath(url, &path) && folder_.Holds(path)) {
    return Source(path, url.getURLText());
  }
  return new Unopened(systemId);
}

xml::InputSource* ParseSources::Source(const std::string& path, const XMLCh* systemId) {
  paths_[std::u16string(systemId)] = path;
  return new LocalFile(path, systemId, bound_);
}

}  // namespace mount
}  // namespace standin
}  // namespace kel4
