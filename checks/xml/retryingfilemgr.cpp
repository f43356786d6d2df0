/*
 * Wraps the library's file manager so that every open by name is retried after a failure. While
 * the calling thread's depth_ is not zero and the wrapped manager's handles are C streams, reads
 * open regular files only, without going through the wrapped open. Everything else is forwarded,
 * including operations on handles opened here, which works because both kinds of handle are the
 * same stream type.
 */
#include "checks/xml/retryingfilemgr.h"

#include <xercesc/util/FileManagers/PosixFileMgr.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "checks/xml/openwithretries.h"
#include "checks/xml/regularfile.h"
#include "checks/xml/transcodedstring.h"

namespace kel4 {

using xercesc::FileHandle;
using xercesc::MemoryManager;
using xercesc::XMLPlatformUtils;

// One count per thread, so a restriction on one thread leaves opens on the others as they were.
thread_local int RetryingFileMgr::depth_ = 0;

// The dynamic type decides whether a stream opened here may be handed to the wrapped manager. Any
// other manager may use a different kind of handle, so its own open is kept for it.
RetryingFileMgr::RetryingFileMgr(xercesc::XMLFileMgr* wrapped)
    : wrapped_(wrapped),
      handlesAreStreams_(dynamic_cast<xercesc::PosixFileMgr*>(wrapped) != nullptr) {}

// The wrapper owns the manager it replaced.
RetryingFileMgr::~RetryingFileMgr() { delete wrapped_; }

void RetryingFileMgr::InstallIfAbsent() {
  xercesc::XMLFileMgr* const current = XMLPlatformUtils::fgFileMgr;
  // Null means there is no manager to wrap yet. A wrapper already in place is kept, because
  // wrapping it again would multiply the attempts: six outer ones, each making six inner ones, for
  // a path that never opens.
  if (current == nullptr || dynamic_cast<RetryingFileMgr*>(current) != nullptr) return;
  // Allocated through the library's memory manager (XMemory), as the library's
  // deletion of its file manager expects.
  XMLPlatformUtils::fgFileMgr = new RetryingFileMgr(current);
}

FileHandle RetryingFileMgr::fileOpen(const XMLCh* path, bool toWrite,
                                     MemoryManager* const manager) {
  if (toWrite || !handlesAreStreams_ || depth_ == 0) {
    return OpenWithRetries([&] { return wrapped_->fileOpen(path, toWrite, manager); },
                           &PauseMilliseconds);
  }
  // The regular-file open takes an 8-bit path, so the name is converted once and passed to the
  // other overload, which finds the same condition and takes its restricted branch. The converted
  // text stays alive through all the retries.
  const TranscodedString name(path);
  return fileOpen(name.Get(), toWrite, manager);
}

FileHandle RetryingFileMgr::fileOpen(const char* path, bool toWrite, MemoryManager* const manager) {
  if (toWrite || !handlesAreStreams_ || depth_ == 0) {
    return OpenWithRetries([&] { return wrapped_->fileOpen(path, toWrite, manager); },
                           &PauseMilliseconds);
  }
  // The wrapped manager's handles are C streams: a file is read through one opened
  // here, only when the path names a regular file.
  return OpenWithRetries([&]() -> void* { return OpenRegularFile(path); }, &PauseMilliseconds);
}

FileHandle RetryingFileMgr::openStdIn(MemoryManager* const manager) {
  return wrapped_->openStdIn(manager);
}

// Also closes streams that OpenRegularFile made, so those must remain handles the wrapped manager
// understands.
void RetryingFileMgr::fileClose(FileHandle file, MemoryManager* const manager) {
  wrapped_->fileClose(file, manager);
}

void RetryingFileMgr::fileReset(FileHandle file, MemoryManager* const manager) {
  wrapped_->fileReset(file, manager);
}

XMLFilePos RetryingFileMgr::curPos(FileHandle file, MemoryManager* const manager) {
  return wrapped_->curPos(file, manager);
}

XMLFilePos RetryingFileMgr::fileSize(FileHandle file, MemoryManager* const manager) {
  return wrapped_->fileSize(file, manager);
}

XMLSize_t RetryingFileMgr::fileRead(FileHandle file, XMLSize_t byteCount, XMLByte* buffer,
                                    MemoryManager* const manager) {
  return wrapped_->fileRead(file, byteCount, buffer, manager);
}

void RetryingFileMgr::fileWrite(FileHandle file, XMLSize_t byteCount, const XMLByte* buffer,
                                MemoryManager* const manager) {
  wrapped_->fileWrite(file, byteCount, buffer, manager);
}

XMLCh* RetryingFileMgr::getFullPath(const XMLCh* const srcPath, MemoryManager* const manager) {
  return wrapped_->getFullPath(srcPath, manager);
}

XMLCh* RetryingFileMgr::getCurrentDirectory(MemoryManager* const manager) {
  return wrapped_->getCurrentDirectory(manager);
}

bool RetryingFileMgr::isRelative(const XMLCh* const toCheck, MemoryManager* const manager) {
  return wrapped_->isRelative(toCheck, manager);
}

}  // namespace kel4
