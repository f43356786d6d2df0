#include "checks/xml/parsesources.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/framework/XMLBuffer.hpp>
#include <xercesc/util/BinFileInputStream.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUri.hpp>

#include "checks/xml/transcodedstring.h"
#include "validation/reporttext.h"

namespace kel4 {
namespace {

using xercesc::BinInputStream;
using xercesc::InputSource;
using xercesc::XMLPlatformUtils;
using xercesc::XMLString;
using xercesc::XMLURL;

std::string Narrow(const XMLCh* text) {
  const TranscodedString narrow(text);
  return narrow.Get() == nullptr ? std::string() : std::string(narrow.Get());
}

// The path of a file: URL that names a local file (no host, or "localhost"), with its
// escapes decoded as the library decodes them; false for any other URL.
bool LocalFilePath(const XMLURL& url, std::string* path) {
  if (url.getProtocol() != XMLURL::File) return false;
  const XMLCh* const host = url.getHost();
  if (host != nullptr && *host != 0 &&
      XMLString::compareIString(host, xercesc::XMLUni::fgLocalHostString) != 0) {
    return false;
  }
  const XMLCh* const encoded = url.getPath();
  std::vector<XMLCh> decoded;
  for (const XMLCh* p = encoded; p != nullptr && *p != 0; ++p) {
    if (*p != u'%') {
      decoded.push_back(*p);
      continue;
    }
    if (!XMLString::isHex(p[1]) || !XMLString::isHex(p[2])) return false;
    const auto value = [](XMLCh c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; };
    decoded.push_back(static_cast<XMLCh>(value(p[1]) * 16 + value(p[2])));
    p += 2;
  }
  decoded.push_back(0);
  *path = Narrow(decoded.data());
  return !path->empty();
}

// What a stream gives first, read when the source is opened: a stream that fails to
// read then fails where the library can take it. The library makes its reader of an
// entity around the stream and reads from it at once, and a failure there loses the
// reader's buffers and the stream, the file's descriptor with it.
constexpr XMLSize_t kFirstRead = 48 * 1024;

// Reads a source's stream and counts what it reads, as read the first time its file
// is opened in the parse and as produced after. It begins with what was read of the
// stream when it was opened.
class CountingStream final : public BinInputStream {
 public:
  // Takes stream, its first bytes read into first; throws what that read throws, with
  // stream deleted.
  CountingStream(std::unique_ptr<BinInputStream> stream, ParseBound& bound, bool firstOpening)
      : stream_(std::move(stream)), bound_(bound), firstOpening_(firstOpening) {
    first_.resize(kFirstRead);
    first_.resize(stream_->readBytes(first_.data(), first_.size()));
  }

  XMLFilePos curPos() const override { return position_; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    XMLSize_t count;
    if (at_ < first_.size()) {
      count = std::min<XMLSize_t>(maxToRead, first_.size() - at_);
      std::memcpy(toFill, first_.data() + at_, count);
      at_ += count;
    } else {
      count = stream_->readBytes(toFill, maxToRead);
    }
    position_ += count;
    if (firstOpening_) {
      bound_.Read(count);
    } else {
      bound_.Produce(count);
    }
    return count;
  }
  const XMLCh* getContentType() const override { return stream_->getContentType(); }
  const XMLCh* getEncoding() const override { return stream_->getEncoding(); }

 private:
  const std::unique_ptr<BinInputStream> stream_;
  ParseBound& bound_;
  const bool firstOpening_;
  std::vector<XMLByte> first_;
  std::size_t at_ = 0;
  XMLFilePos position_ = 0;
};

// The local file at path (its bytes), known to the library as systemId, opened through
// the library's file manager and counted.
class LocalFile final : public InputSource {
 public:
  LocalFile(const std::string& path, const XMLCh* systemId, ParseBound& bound)
      : path_(path), bound_(bound) {
    setSystemId(systemId);
  }

  BinInputStream* makeStream() const override {
    auto stream = std::make_unique<xercesc::BinFileInputStream>(path_.c_str(), getMemoryManager());
    if (!stream->getIsOpen()) return nullptr;
    struct stat status;
    const bool first =
        stat(path_.c_str(), &status) != 0 || bound_.FirstOpening(status.st_dev, status.st_ino);
    return new CountingStream(std::move(stream), bound_, first);
  }

 private:
  const std::string path_;
  ParseBound& bound_;
};

// A source the library opens itself (a URL the host gave), counted.
class CountedURL final : public InputSource {
 public:
  CountedURL(const XMLURL& url, ParseBound& bound) : url_(url), bound_(bound) {
    setSystemId(url.getURLText());
  }

  BinInputStream* makeStream() const override {
    std::unique_ptr<BinInputStream> stream(url_.makeNewStream());
    return stream == nullptr ? nullptr : new CountingStream(std::move(stream), bound_, true);
  }

 private:
  const XMLURL url_;
  ParseBound& bound_;
};

// A source that never opens: the library reports it as a file it could not open.
class Unopened final : public InputSource {
 public:
  explicit Unopened(const XMLCh* systemId) { setSystemId(systemId); }
  BinInputStream* makeStream() const override { return nullptr; }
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

ParsedFile OpenParsedFile(const char* systemId, ParseBound& bound) {
  const std::string path(systemId);
  ParsedFile parsed;
  const LibraryString wide(path.c_str());
  XMLURL url(XMLPlatformUtils::fgMemoryManager);
  if (XMLURL::parse(wide.Get(), url) && !url.isRelative()) {
    std::string local;
    if (LocalFilePath(url, &local)) {
      parsed.source = std::make_unique<LocalFile>(local, url.getURLText(), bound);
      parsed.readable = ReadableFolder::Holding(local);
    } else {
      parsed.source = std::make_unique<CountedURL>(url, bound);
    }
    return parsed;
  }
  // The library names a local file by its absolute path. A name that is not UTF-8
  // would come back from the library as another name: it is known by its stray bytes
  // escaped, and opened by its own bytes.
  const bool utf8 = Narrow(wide.Get()) == path;
  const LibraryString named((utf8 ? path : WithStrayBytesEscaped(path)).c_str());
  const xercesc::LocalFileInputSource absolute(named.Get(), XMLPlatformUtils::fgMemoryManager);
  parsed.source = std::make_unique<LocalFile>(path, absolute.getSystemId(), bound);
  parsed.readable = ReadableFolder::Holding(path);
  return parsed;
}

xercesc::InputSource* ConfinedResources::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
  const XMLCh* const systemId = resource->getSystemId();
  const XMLCh* const base = resource->getBaseURI();
  XMLURL url(XMLPlatformUtils::fgMemoryManager);
  std::string path;
  if (!url.setURL(base, systemId, url) || url.isRelative()) {
    // A path, relative to the file that names it, as the library weaves it.
    xercesc::XMLBuffer normalized(1023, XMLPlatformUtils::fgMemoryManager);
    xercesc::XMLUri::normalizeURI(systemId, normalized);
    const xercesc::LocalFileInputSource named(base, normalized.getRawBuffer(),
                                              XMLPlatformUtils::fgMemoryManager);
    path = Narrow(named.getSystemId());
    if (folder_.Holds(path)) return new LocalFile(path, named.getSystemId(), bound_);
  } else if (LocalFilePath(url, &path) && folder_.Holds(path)) {
    return new LocalFile(path, url.getURLText(), bound_);
  }
  return new Unopened(systemId);
}

}  // namespace kel4
