// RetryingFileMgr: the XML library's file manager with retried opens.
//
// Xerces-C opens, reads and closes files through one file manager,
// XMLPlatformUtils::fgFileMgr, which it creates at its first initialisation and
// deletes at its last termination. A RetryingFileMgr takes the place of that manager
// and owns the one it replaces: it hands every call to it unchanged, except that an
// open by name that fails is retried (OpenWithRetries, openwithretries.h). While a
// RegularFilesOnly lives on the opening thread, as it does around every parse of the
// system's own, a file is opened for reading only when it is a regular file
// (OpenRegularFile, regularfile.h), so that no open blocks on a FIFO; a host's own
// parses open what the wrapped manager opens. Deleting it deletes the wrapped
// manager, so the library's own deletion at its last termination frees both.
//
// Internal to the XML support: XMLPlatformGuard installs it.
#ifndef CHECKS_XML_RETRYINGFILEMGR_H_
#define CHECKS_XML_RETRYINGFILEMGR_H_

#include <xercesc/util/XMLFileMgr.hpp>

namespace kel4 {

class RetryingFileMgr final : public xercesc::XMLFileMgr {
 public:
  // Wraps wrapped (not null), which it owns from now on.
  explicit RetryingFileMgr(xercesc::XMLFileMgr* wrapped);
  ~RetryingFileMgr() override;

  RetryingFileMgr(const RetryingFileMgr&) = delete;
  RetryingFileMgr& operator=(const RetryingFileMgr&) = delete;

  // Puts a RetryingFileMgr in front of the library's file manager unless the
  // manager is one already, or there is none. Call only while the library is
  // initialised.
  static void InstallIfAbsent();

  // For its lifetime, opens for reading on this thread take regular files only.
  class RegularFilesOnly {
   public:
    RegularFilesOnly() { ++depth_; }
    ~RegularFilesOnly() { --depth_; }
    RegularFilesOnly(const RegularFilesOnly&) = delete;
    RegularFilesOnly& operator=(const RegularFilesOnly&) = delete;
  };

  // Open by name, retrying a failed open; a handle, or null when no attempt opened
  // the file. For reading while a RegularFilesOnly lives, only a regular file is
  // opened (as a C stream, the wrapped Posix manager's handle); other opens are the
  // wrapped manager's.
  xercesc::FileHandle fileOpen(const XMLCh* path, bool toWrite,
                               xercesc::MemoryManager* const manager) override;
  xercesc::FileHandle fileOpen(const char* path, bool toWrite,
                               xercesc::MemoryManager* const manager) override;

  // The rest is the wrapped manager's.
  xercesc::FileHandle openStdIn(xercesc::MemoryManager* const manager) override;
  void fileClose(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  void fileReset(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  XMLFilePos curPos(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  XMLFilePos fileSize(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override;
  XMLSize_t fileRead(xercesc::FileHandle file, XMLSize_t byteCount, XMLByte* buffer,
                     xercesc::MemoryManager* const manager) override;
  void fileWrite(xercesc::FileHandle file, XMLSize_t byteCount, const XMLByte* buffer,
                 xercesc::MemoryManager* const manager) override;
  XMLCh* getFullPath(const XMLCh* const srcPath, xercesc::MemoryManager* const manager) override;
  XMLCh* getCurrentDirectory(xercesc::MemoryManager* const manager) override;
  bool isRelative(const XMLCh* const toCheck, xercesc::MemoryManager* const manager) override;

 private:
  xercesc::XMLFileMgr* const wrapped_;
  // Whether the wrapped manager's handles are C streams, as OpenRegularFile gives.
  const bool handlesAreStreams_;
  // The RegularFilesOnly alive on this thread.
  static thread_local int depth_;
};

}  // namespace kel4

#endif  // CHECKS_XML_RETRYINGFILEMGR_H_
