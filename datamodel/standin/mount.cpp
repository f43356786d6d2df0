// Reading a project file and its data files into a database.
#include "datamodel/standin/mount.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/FileManagers/PosixFileMgr.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLFileMgr.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLString.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "datamodel/standin/database.h"

namespace kel4 {
namespace standin {
namespace {

namespace xml = xercesc;

std::string Utf8(const XMLCh* text, XMLSize_t length) {
  if (text == nullptr || length == 0) return std::string();
  const xml::TranscodeToStr utf8(text, length, "UTF-8");
  return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::string Utf8(const XMLCh* text) {
  return text == nullptr ? std::string() : Utf8(text, xml::XMLString::stringLen(text));
}

std::string Attribute(const xml::Attributes& attributes, const char* name) {
  XMLCh* wide = xml::XMLString::transcode(name);
  const XMLCh* value = attributes.getValue(wide);
  xml::XMLString::release(&wide);
  return Utf8(value);
}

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

// text with each control byte (below 0x20, and DEL) written as a URI escapes it,
// "%1B". A problem line holds names and URIs as they are, also inside the XML
// library's messages, and one of their bytes could otherwise end the line, clear a
// screen or move a cursor when the line is shown.
std::string WithControlBytesShown(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += '%';
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

// Parse problems end the parse of a file.
class StopAtErrors : public xml::DefaultHandler {
 public:
  void error(const xml::SAXParseException& e) override { throw e; }
  void fatalError(const xml::SAXParseException& e) override { throw e; }
};

// One URI entry of a project file: its URI as written, and the line of the node
// that holds it.
struct UriEntry {
  std::string uri;
  int line = 0;
};

// Child number index of node, or null.
xml::DOMNode* Child(const xml::DOMNode* node, XMLSize_t index) {
  const xml::DOMNodeList* const children = node == nullptr ? nullptr : node->getChildNodes();
  return children == nullptr ? nullptr : children->item(index);
}

// Reads a project file into a document, recording the line of each element and
// entity reference in it: the line on which its start tag, or the reference, ends.
class ProjectParser : public xml::XercesDOMParser {
 public:
  using xml::XercesDOMParser::XercesDOMParser;

  void startElement(const xml::XMLElementDecl& declaration, const unsigned int urlId,
                    const XMLCh* const prefix, const xml::RefVectorOf<xml::XMLAttr>& attributes,
                    const XMLSize_t count, const bool isEmpty, const bool isRoot) override {
    xml::XercesDOMParser::startElement(declaration, urlId, prefix, attributes, count, isEmpty,
                                       isRoot);
    Record();
  }
  void startEntityReference(const xml::XMLEntityDecl& entity) override {
    xml::XercesDOMParser::startEntityReference(entity);
    Record();
  }

  // The URI entries of the document parsed: every element "attrVal" (any depth, in
  // document order) whose attribute "name" is "uri". Its URI is the value of the first
  // child node of its second child node, whitespace text counting as nodes; its line
  // is that of the second child. The entries end at the first one that cannot be
  // read: an attrVal without a name, fewer than two children, a second child without
  // a child, or a first grandchild without a value (an element, say).
  std::vector<UriEntry> Entries() {
    std::vector<UriEntry> entries;
    xml::DOMDocument* const document = getDocument();
    if (document == nullptr) return entries;
    xml::DOMNodeList* const elements = document->getElementsByTagName(u"attrVal");
    const XMLSize_t count = elements == nullptr ? 0 : elements->getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
      xml::DOMNode* const entry = elements->item(i);
      xml::DOMNamedNodeMap* const attributes = entry == nullptr ? nullptr : entry->getAttributes();
      xml::DOMNode* const name =
          attributes == nullptr ? nullptr : attributes->getNamedItem(u"name");
      if (name == nullptr || name->getNodeValue() == nullptr) break;
      if (!xml::XMLString::equals(name->getNodeValue(), u"uri")) continue;
      xml::DOMNode* const holder = Child(entry, 1);
      xml::DOMNode* const text = Child(holder, 0);
      if (text == nullptr || text->getNodeValue() == nullptr) break;
      const auto line = lines_.find(holder);
      entries.push_back({Utf8(text->getNodeValue()), line == lines_.end() ? 0 : line->second});
    }
    return entries;
  }

 private:
  void Record() {
    const xml::Locator* const locator = getScanner()->getLocator();
    lines_[getCurrentNode()] = locator == nullptr ? 0 : static_cast<int>(locator->getLineNumber());
  }

  std::unordered_map<const xml::DOMNode*, int> lines_;
};

// One object as a data file writes it, before its references are resolved.
struct Written {
  ObjectSpec object;
  std::string type;
  std::string owner;
  int file = -1;  // index into the data source's files
};

// Collects the objects of one data file.
class DataFileReader : public StopAtErrors {
 public:
  void setDocumentLocator(const xml::Locator* const locator) override { locator_ = locator; }

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname,
                    const xml::Attributes& attributes) override {
    ++depth_;
    const std::string name = Utf8(qname);
    if (depth_ == 1) {
      if (name != "kel") throw std::runtime_error("the root element is not kel");
      return;
    }
    if (depth_ != 2) return;
    Written w;
    if (name == "type") {
      w.object.kind = ObjectKind::kType;
    } else if (name == "value") {
      w.object.kind = ObjectKind::kValue;
    } else if (name == "metadata") {
      w.object.kind = ObjectKind::kMetaData;
    } else {
      throw std::runtime_error("unknown object element " + name);
    }
    if (!TovUID::Parse(Attribute(attributes, "id"), &w.object.id)) {
      throw std::runtime_error("an object without a valid id");
    }
    const std::string version = Attribute(attributes, "version");
    if (!version.empty() && !TovUID::Parse(version, &w.object.version)) {
      throw std::runtime_error("an object with an invalid version");
    }
    w.object.name = Attribute(attributes, "name");
    w.object.uri = Attribute(attributes, "uri");
    const std::string latest = Attribute(attributes, "latest");
    w.object.usesLatestType = latest != "false" && latest != "0";
    w.object.line = locator_ == nullptr ? 0 : static_cast<int>(locator_->getLineNumber());
    w.type = Attribute(attributes, "type");
    w.owner = Attribute(attributes, "owner");
    objects.push_back(w);
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { --depth_; }

  std::vector<Written> objects;

 private:
  const xml::Locator* locator_ = nullptr;
  int depth_ = 0;
};

// The memory of one parse: the XML library's allocations, taken from its memory
// manager, counted, and refused with its OutOfMemoryException past a limit in
// proportion to the file: 16 MiB, and 128 bytes for each byte of the file. A DOM of
// a data file takes about 12 bytes a byte; a value made of entities nested in
// entities, without such a limit, as much as the machine has.
class BoundedMemory final : public xml::MemoryManager {
 public:
  explicit BoundedMemory(const std::string& path) {
    struct stat status;
    const std::size_t size =
        stat(path.c_str(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    limit_ = size > (kUnbounded - kBase) / kPerByte ? kUnbounded : kBase + kPerByte * size;
  }

  std::size_t Limit() const { return limit_; }
  // Whether an allocation was refused for the limit.
  bool Refused() const { return refused_; }

  xml::MemoryManager* getExceptionMemoryManager() override {
    return xml::XMLPlatformUtils::fgMemoryManager;
  }
  void* allocate(XMLSize_t size) override {
    if (size > limit_ - inUse_ || size > kUnbounded - kHeader) {
      refused_ = true;
      throw xml::OutOfMemoryException();
    }
    void* const block = xml::XMLPlatformUtils::fgMemoryManager->allocate(kHeader + size);
    *static_cast<std::size_t*>(block) = size;
    inUse_ += size;
    return static_cast<char*>(block) + kHeader;
  }
  void deallocate(void* p) override {
    if (p == nullptr) return;
    char* const block = static_cast<char*>(p) - kHeader;
    inUse_ -= *reinterpret_cast<std::size_t*>(block);
    xml::XMLPlatformUtils::fgMemoryManager->deallocate(block);
  }

 private:
  static constexpr std::size_t kUnbounded = ~std::size_t{0};
  static constexpr std::size_t kBase = std::size_t{16} << 20;
  static constexpr std::size_t kPerByte = 128;
  // Each block starts with its size, in room that keeps what follows aligned.
  static constexpr std::size_t kHeader = alignof(std::max_align_t);

  std::size_t limit_ = kUnbounded;
  std::size_t inUse_ = 0;
  bool refused_ = false;
};

// Reads the local file at path by handing it to parse, with the memory its parser
// must use; false, with the reason in problem, when it cannot. The path is never read
// as a URL, nor cut short at a NUL byte. Memory running out fails the file, whether
// the XML library or the handler ran out, or the parse took more than its share.
bool ReadFile(
    const std::string& path, std::string* problem,
    const std::function<void(const xml::InputSource& source, xml::MemoryManager* memory)>& parse) {
  if (path.find('\0') != std::string::npos) {
    *problem = path + ": a name holding a NUL byte names no file";
    return false;
  }
  XMLCh* wide = nullptr;
  std::unique_ptr<BoundedMemory> memory;
  try {
    memory = std::make_unique<BoundedMemory>(path);
    wide = xml::XMLString::transcode(path.c_str());
    const xml::LocalFileInputSource source(wide);
    xml::XMLString::release(&wide);
    parse(source, memory.get());
    return true;
  } catch (const xml::OutOfMemoryException&) {
    *problem = path + ": out of memory while parsing";
    if (memory != nullptr && memory->Refused()) {
      *problem += " (a parse of this file may take " + std::to_string(memory->Limit()) + " bytes)";
    }
  } catch (const std::bad_alloc&) {
    *problem = path + ": out of memory while parsing";
  } catch (const xml::SAXParseException& e) {
    *problem = path + ", line " + std::to_string(e.getLineNumber()) + ": " + Utf8(e.getMessage());
  } catch (const xml::XMLException& e) {
    *problem = path + ": " + Utf8(e.getMessage());
  } catch (const std::exception& e) {
    *problem = path + ": " + e.what();
  }
  xml::XMLString::release(&wide);
  return false;
}

// Parses the data file at path with handler. Parses stop at the first problem, read
// no external DTD, and stop entities nested in entities at the security manager's
// default limit on expansions (50,000). The parser is made inside ReadFile's
// handling of failures, so that one made without memory fails the file too.
bool Parse(const std::string& path, StopAtErrors& handler, std::string* problem) {
  return ReadFile(path, problem, [&](const xml::InputSource& source, xml::MemoryManager* memory) {
    xml::SecurityManager limits;
    const std::unique_ptr<xml::SAX2XMLReader> reader(
        xml::XMLReaderFactory::createXMLReader(memory));
    reader->setFeature(xml::XMLUni::fgSAX2CoreNameSpaces, false);
    reader->setFeature(xml::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setProperty(xml::XMLUni::fgXercesSecurityManager, &limits);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->parse(source);
  });
}

// Parses the project file at path into a document, as Parse does otherwise, and
// gives its URI entries.
bool ParseProject(const std::string& path, std::vector<UriEntry>* entries, std::string* problem) {
  return ReadFile(path, problem, [&](const xml::InputSource& source, xml::MemoryManager* memory) {
    xml::SecurityManager limits;
    StopAtErrors handler;
    ProjectParser parser(nullptr, memory);
    parser.setLoadExternalDTD(false);
    parser.setSecurityManager(&limits);
    parser.setErrorHandler(&handler);
    parser.parse(source);
    *entries = parser.Entries();
  });
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The data file a URI entry names: its path, or, when it names no local file, why
// not (and the path the data source lists for it).
struct DataFile {
  std::string path;
  std::string refusal;
};

// A URI without a scheme is a path, percent-decoded, relative to folder unless it
// is absolute. A file: URI names a file on this host by its absolute path, its
// authority empty or "localhost". A URI with another scheme names nothing read.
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

// Initialises the XML library for the length of a mount.
class XmlLibrary {
 public:
  XmlLibrary() { xml::XMLPlatformUtils::Initialize(); }
  ~XmlLibrary() { xml::XMLPlatformUtils::Terminate(); }
};

// For its lifetime, the XML library has no network access: an external entity
// named by a URL other than a file: URL fails to open. End it before the library
// terminates, which deletes the library's accessor.
class NoNetwork {
 public:
  NoNetwork() : saved_(xml::XMLPlatformUtils::fgNetAccessor) {
    xml::XMLPlatformUtils::fgNetAccessor = nullptr;
  }
  ~NoNetwork() { xml::XMLPlatformUtils::fgNetAccessor = saved_; }
  NoNetwork(const NoNetwork&) = delete;
  NoNetwork& operator=(const NoNetwork&) = delete;

 private:
  xml::XMLNetAccessor* const saved_;
};

// For its lifetime, the XML library's file manager opens for reading only regular
// files, so that no open blocks: a FIFO, a device or a folder fails to open as a
// missing file does, whoever names it (a document, an external entity), and no
// terminal becomes the controlling terminal. It stands in front of the library's own
// manager and hands it every other call. Create it after the library is initialised
// and end it before the library terminates, which deletes the library's manager.
//
// The handles it gives are FILE* streams, as the library's Posix file manager
// (xercesc/util/FileManagers/PosixFileMgr.hpp) makes and then reads, resets and
// closes them. In front of a manager of another kind, whose handles may be anything,
// it hands every open to that manager as it is, and opens only what that manager
// opens.
class RegularFilesOnly final : public xml::XMLFileMgr {
 public:
  RegularFilesOnly()
      : saved_(xml::XMLPlatformUtils::fgFileMgr),
        handlesAreStreams_(dynamic_cast<xml::PosixFileMgr*>(saved_) != nullptr) {
    xml::XMLPlatformUtils::fgFileMgr = this;
  }
  ~RegularFilesOnly() override { xml::XMLPlatformUtils::fgFileMgr = saved_; }
  RegularFilesOnly(const RegularFilesOnly&) = delete;
  RegularFilesOnly& operator=(const RegularFilesOnly&) = delete;

  xml::FileHandle fileOpen(const XMLCh* path, bool toWrite,
                           xml::MemoryManager* const manager) override {
    if (toWrite || !handlesAreStreams_) return saved_->fileOpen(path, toWrite, manager);
    char* narrow = xml::XMLString::transcode(path, manager);
    const xml::FileHandle file = fileOpen(narrow, toWrite, manager);
    xml::XMLString::release(&narrow, manager);
    return file;
  }

  // Opens without waiting (for a FIFO's writer, say), and lets only a regular file
  // through, read as usual from then on.
  xml::FileHandle fileOpen(const char* path, bool toWrite,
                           xml::MemoryManager* const manager) override {
    if (toWrite || !handlesAreStreams_) return saved_->fileOpen(path, toWrite, manager);
    if (path == nullptr) return nullptr;
    // O_NOCTTY: a terminal opened here never becomes the process's controlling one.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flags >= 0 &&
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
      file = fdopen(fd, "rb");
    }
    if (file == nullptr) close(fd);
    return file;
  }

  xml::FileHandle openStdIn(xml::MemoryManager* const manager) override {
    return saved_->openStdIn(manager);
  }
  void fileClose(xml::FileHandle file, xml::MemoryManager* const manager) override {
    saved_->fileClose(file, manager);
  }
  void fileReset(xml::FileHandle file, xml::MemoryManager* const manager) override {
    saved_->fileReset(file, manager);
  }
  XMLFilePos curPos(xml::FileHandle file, xml::MemoryManager* const manager) override {
    return saved_->curPos(file, manager);
  }
  XMLFilePos fileSize(xml::FileHandle file, xml::MemoryManager* const manager) override {
    return saved_->fileSize(file, manager);
  }
  XMLSize_t fileRead(xml::FileHandle file, XMLSize_t byteCount, XMLByte* buffer,
                     xml::MemoryManager* const manager) override {
    return saved_->fileRead(file, byteCount, buffer, manager);
  }
  void fileWrite(xml::FileHandle file, XMLSize_t byteCount, const XMLByte* buffer,
                 xml::MemoryManager* const manager) override {
    saved_->fileWrite(file, byteCount, buffer, manager);
  }
  XMLCh* getFullPath(const XMLCh* const path, xml::MemoryManager* const manager) override {
    return saved_->getFullPath(path, manager);
  }
  XMLCh* getCurrentDirectory(xml::MemoryManager* const manager) override {
    return saved_->getCurrentDirectory(manager);
  }
  bool isRelative(const XMLCh* const path, xml::MemoryManager* const manager) override {
    return saved_->isRelative(path, manager);
  }

 private:
  xml::XMLFileMgr* const saved_;
  const bool handlesAreStreams_;  // saved_ is the library's Posix file manager
};

}  // namespace

MountResult Mount(const std::string& projectPath, bool migrate) {
  MountResult result;
  XmlLibrary library;
  RegularFilesOnly regularFilesOnly;
  NoNetwork noNetwork;

  // Every problem fails the mount. Its line shows the control bytes of the names and
  // URIs in it; the line's own text has none.
  auto fail = [&](const std::string& problem) {
    result.problems.push_back(WithControlBytesShown(problem));
    result.mounted = false;
  };

  std::vector<UriEntry> entries;
  std::string problem;
  if (!ParseProject(projectPath, &entries, &problem)) {
    fail(problem);
    return result;
  }

  DatabaseSpec spec;
  spec.sources = {{projectPath, true, {}}, {"Volatile", false, {}}};
  spec.volatileSource = 1;
  spec.migrationEnabled = migrate;
  result.mounted = true;

  // An id names one object: the first that has it. A later one is a problem and is
  // left out, so that references resolve as though it were not there.
  std::vector<Written> written;
  std::map<std::string, int> byId;  // index into written
  std::vector<std::string>& files = spec.sources[0].files;
  auto place = [&](const Written& w) {
    return files[w.file] + ", line " + std::to_string(w.object.line);
  };
  for (const UriEntry& entry : entries) {
    const DataFile located = Locate(entry.uri, Folder(projectPath));
    files.push_back(located.path);
    if (!located.refusal.empty()) {
      fail(projectPath + ", line " + std::to_string(entry.line) + ": " + located.refusal);
      continue;
    }
    DataFileReader file;
    if (!Parse(located.path, file, &problem)) {
      fail(problem);
      continue;
    }
    for (Written& w : file.objects) {
      w.file = static_cast<int>(files.size()) - 1;
      const std::string id = w.object.id.ToString();
      const auto taken = byId.emplace(id, static_cast<int>(written.size()));
      if (taken.second) {
        written.push_back(w);
      } else {
        fail(place(w) + ": duplicate id " + id + ", first at " +
             place(written[taken.first->second]));
      }
    }
  }

  // Resolve the references by id; an unknown id names nothing.
  auto resolve = [&](const std::string& id) {
    TovUID uid;
    if (!TovUID::Parse(id, &uid)) return -1;
    const auto found = byId.find(uid.ToString());
    return found == byId.end() ? -1 : found->second;
  };
  for (Written& w : written) {
    ObjectSpec& o = w.object;
    o.source = 0;
    if (o.kind == ObjectKind::kType) {
      o.runtimeType = o.id;
    } else {
      o.valueType = resolve(w.type);
      TovUID::Parse(w.type, &o.runtimeType);
    }
    if (o.kind == ObjectKind::kMetaData) o.owner = resolve(w.owner);
  }
  for (Written& w : written) spec.objects.push_back(w.object);

  // Migration brings every object whose type is known to the type's latest version.
  if (migrate) {
    for (ObjectSpec& o : spec.objects) {
      const bool typed = o.kind == ObjectKind::kType ||
                         (o.valueType >= 0 && spec.objects[o.valueType].kind == ObjectKind::kType);
      if (!o.usesLatestType && typed) o.usesLatestType = true;
    }
  }

  result.instance = CreateInstance(spec);
  return result;
}

}  // namespace standin
}  // namespace kel4
