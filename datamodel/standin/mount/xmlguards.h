// The guards under which the mount reads a database's XML files.
//
// A file that may come from anyone is read only within these rules: only regular
// files are opened, without waiting (a FIFO, a device or a folder fails to open as
// a missing file does); nothing is fetched over the network; entities nested in
// entities stop after 50,000 expansions; and a parse takes memory only in
// proportion to its file. Memory running out fails the file being read, never the
// mount.
#ifndef DATAMODEL_STANDIN_MOUNT_XMLGUARDS_H_
#define DATAMODEL_STANDIN_MOUNT_XMLGUARDS_H_

#include <functional>
#include <string>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLFileMgr.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>

namespace kel4 {
namespace standin {
namespace mount {

// Initialises the XML library for the length of a mount.
class XmlLibrary {
 public:
  XmlLibrary();
  ~XmlLibrary();
  XmlLibrary(const XmlLibrary&) = delete;
  XmlLibrary& operator=(const XmlLibrary&) = delete;
};

// For its lifetime, the XML library has no network access: an external entity
// named by a URL other than a file: URL fails to open. End it before the library
// terminates, which deletes the library's accessor.
class NoNetwork {
 public:
  NoNetwork();
  ~NoNetwork();
  NoNetwork(const NoNetwork&) = delete;
  NoNetwork& operator=(const NoNetwork&) = delete;

 private:
  xercesc::XMLNetAccessor* const saved_;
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
class RegularFilesOnly final : public xercesc::XMLFileMgr {
 public:
  RegularFilesOnly();
  ~RegularFilesOnly() override;
  RegularFilesOnly(const RegularFilesOnly&) = delete;
  RegularFilesOnly& operator=(const RegularFilesOnly&) = delete;

  xercesc::FileHandle fileOpen(const XMLCh* path, bool toWrite,
                               xercesc::MemoryManager* const manager) override;
  // Opens without waiting (for a FIFO's writer, say), and lets only a regular file
  // through, read as usual from then on.
  xercesc::FileHandle fileOpen(const char* path, bool toWrite,
                               xercesc::MemoryManager* const manager) override;

  xercesc::FileHandle openStdIn(xercesc::MemoryManager* const manager) override;
  void fileClose(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  void fileReset(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  XMLFilePos curPos(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  XMLFilePos fileSize(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  XMLSize_t fileRead(xercesc::FileHandle file, XMLSize_t byteCount, XMLByte* buffer,
                     xercesc::MemoryManager* const manager) override;
  void fileWrite(xercesc::FileHandle file, XMLSize_t byteCount, const XMLByte* buffer,
                 xercesc::MemoryManager* const manager) override;
  XMLCh* getFullPath(const XMLCh* const path, xercesc::MemoryManager* const manager) override;
  XMLCh* getCurrentDirectory(xercesc::MemoryManager* const manager) override;
  bool isRelative(const XMLCh* const path, xercesc::MemoryManager* const manager) override;

 private:
  xercesc::XMLFileMgr* const saved_;
  const bool handlesAreStreams_;  // saved_ is the library's Posix file manager
};

// Parse problems end the parse of a file.
class StopAtErrors : public xercesc::DefaultHandler {
 public:
  void error(const xercesc::SAXParseException& e) override { throw e; }
  void fatalError(const xercesc::SAXParseException& e) override { throw e; }
};

// Reads the local file at path by handing it to parse, with the memory its parser
// must use; false, with the reason in problem, when it cannot. The path is never read
// as a URL, nor cut short at a NUL byte. Memory running out fails the file, whether
// the XML library or the handler ran out, or the parse took more than its share.
bool ReadFile(const std::string& path, std::string* problem,
              const std::function<void(const xercesc::InputSource& source,
                                       xercesc::MemoryManager* memory)>& parse);

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_XMLGUARDS_H_
