#include "datamodel/standin/mount/xmlguards.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/FileManagers/PosixFileMgr.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "datamodel/standin/mount/problemtext.h"

namespace kel4 {
namespace standin {
namespace mount {
namespace {

namespace xml = xercesc;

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

}  // namespace

XmlLibrary::XmlLibrary() { xml::XMLPlatformUtils::Initialize(); }

XmlLibrary::~XmlLibrary() { xml::XMLPlatformUtils::Terminate(); }

NoNetwork::NoNetwork() : saved_(xml::XMLPlatformUtils::fgNetAccessor) {
  xml::XMLPlatformUtils::fgNetAccessor = nullptr;
}

NoNetwork::~NoNetwork() { xml::XMLPlatformUtils::fgNetAccessor = saved_; }

RegularFilesOnly::RegularFilesOnly()
    : saved_(xml::XMLPlatformUtils::fgFileMgr),
      handlesAreStreams_(dynamic_cast<xml::PosixFileMgr*>(saved_) != nullptr) {
  xml::XMLPlatformUtils::fgFileMgr = this;
}

RegularFilesOnly::~RegularFilesOnly() { xml::XMLPlatformUtils::fgFileMgr = saved_; }

xml::FileHandle RegularFilesOnly::fileOpen(const XMLCh* path, bool toWrite,
                                           xml::MemoryManager* const manager) {
  if (toWrite || !handlesAreStreams_) return saved_->fileOpen(path, toWrite, manager);
  char* narrow = xml::XMLString::transcode(path, manager);
  const xml::FileHandle file = fileOpen(narrow, toWrite, manager);
  xml::XMLString::release(&narrow, manager);
  return file;
}

xml::FileHandle RegularFilesOnly::fileOpen(const char* path, bool toWrite,
                                           xml::MemoryManager* const manager) {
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

xml::FileHandle RegularFilesOnly::openStdIn(xml::MemoryManager* const manager) {
  return saved_->openStdIn(manager);
}

void RegularFilesOnly::fileClose(xml::FileHandle file, xml::MemoryManager* const manager) {
  saved_->fileClose(file, manager);
}

void RegularFilesOnly::fileReset(xml::FileHandle file, xml::MemoryManager* const manager) {
  saved_->fileReset(file, manager);
}

XMLFilePos RegularFilesOnly::curPos(xml::FileHandle file, xml::MemoryManager* const manager) {
  return saved_->curPos(file, manager);
}

XMLFilePos RegularFilesOnly::fileSize(xml::FileHandle file, xml::MemoryManager* const manager) {
  return saved_->fileSize(file, manager);
}

XMLSize_t RegularFilesOnly::fileRead(xml::FileHandle file, XMLSize_t byteCount, XMLByte* buffer,
                                     xml::MemoryManager* const manager) {
  return saved_->fileRead(file, byteCount, buffer, manager);
}

void RegularFilesOnly::fileWrite(xml::FileHandle file, XMLSize_t byteCount,
                                 const XMLByte* buffer, xml::MemoryManager* const manager) {
  saved_->fileWrite(file, byteCount, buffer, manager);
}

XMLCh* RegularFilesOnly::getFullPath(const XMLCh* const path, xml::MemoryManager* const manager) {
  return saved_->getFullPath(path, manager);
}

XMLCh* RegularFilesOnly::getCurrentDirectory(xml::MemoryManager* const manager) {
  return saved_->getCurrentDirectory(manager);
}

bool RegularFilesOnly::isRelative(const XMLCh* const path, xml::MemoryManager* const manager) {
  return saved_->isRelative(path, manager);
}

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

}  // namespace mount
}  // namespace standin
}  // namespace kel4
