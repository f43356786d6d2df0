#include "checks/xml/limiteddomparser.h"

#include <sys/stat.h>

#include <string>

#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace kel4 {
namespace {

constexpr std::size_t kUnbounded = ~std::size_t{0};

}  // namespace

namespace internal {
namespace {

using xercesc::XMLPlatformUtils;
using xercesc::XMLURL;

// Each block carries its size in front of it, at the alignment of any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// A source that never opens: the library reports it as a file it could not open.
class Unopened final : public xercesc::InputSource {
 public:
  explicit Unopened(const XMLCh* systemId) { setSystemId(systemId); }
  xercesc::BinInputStream* makeStream() const override { return nullptr; }
};

// Whether the library would read systemId, relative to base, as a local file: as a
// path, or as a file: URL of no host or of "localhost". Otherwise it would hand it
// to its network access.
bool IsLocal(const XMLCh* base, const XMLCh* systemId) {
  XMLURL url(XMLPlatformUtils::fgMemoryManager);
  if (!url.setURL(base, systemId, url) || url.isRelative()) return true;
  const XMLCh* const host = url.getHost();
  return url.getProtocol() == XMLURL::File &&
         (host == nullptr || *host == 0 ||
          xercesc::XMLString::compareIString(host, xercesc::XMLUni::fgLocalHostString) == 0);
}

}  // namespace

void BoundedMemory::Allow(std::size_t allowance) {
  limit_ = allowance > kUnbounded - inUse_ ? kUnbounded : inUse_ + allowance;
  refused_ = false;
}

xercesc::MemoryManager* BoundedMemory::getExceptionMemoryManager() {
  return XMLPlatformUtils::fgMemoryManager;
}

void* BoundedMemory::allocate(XMLSize_t size) {
  if (size > limit_ - inUse_ || size > kUnbounded - kHeader) {
    refused_ = true;
    throw xercesc::OutOfMemoryException();
  }
  // The library's own manager, the host's if it gave one, throws when it has none.
  void* const block = XMLPlatformUtils::fgMemoryManager->allocate(size + kHeader);
  *static_cast<std::size_t*>(block) = size;
  inUse_ += size;
  return static_cast<char*>(block) + kHeader;
}

void BoundedMemory::deallocate(void* block) {
  if (block == nullptr) return;
  char* const start = static_cast<char*>(block) - kHeader;
  inUse_ -= *reinterpret_cast<std::size_t*>(start);
  XMLPlatformUtils::fgMemoryManager->deallocate(start);
}

xercesc::InputSource* LocalResourcesOnly::resolveEntity(xercesc::XMLResourceIdentifier* resource) {
  if (IsLocal(resource->getBaseURI(), resource->getSystemId())) return nullptr;
  return new Unopened(resource->getSystemId());
}

}  // namespace internal

namespace {

// The size of the regular file at path; 0 when there is none.
std::size_t FileSize(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::size_t>(status.st_size);
}

}  // namespace

LimitedDOMParser::LimitedDOMParser() : xercesc::XercesDOMParser(nullptr, &memory) {
  setSecurityManager(&expansions);
}

void LimitedDOMParser::ParseFile(const char* path, MyErrorHandler& handler) {
  setLoadSchema(false);
  setXMLEntityResolver(&resources);
  setErrorHandler(&handler);
  const std::size_t size = FileSize(path);
  const std::size_t allowance = size > (kUnbounded - kBaseAllowance) / kAllowancePerByte
                                    ? kUnbounded
                                    : kBaseAllowance + kAllowancePerByte * size;
  memory.Allow(allowance);
  try {
    parse(path);
  } catch (const xercesc::OutOfMemoryException&) {
    const xercesc::Locator* const at = getScanner()->getLocator();
    const std::string why =
        memory.Refused() ? "out of memory: a parse of a file of " + std::to_string(size) +
                               " bytes may take " + std::to_string(allowance) + " bytes"
                         : std::string("out of memory");
    handler.ReportError(path, at == nullptr ? 0 : at->getLineNumber(), why.c_str());
  }
  memory.Allow(kUnbounded);
}

}  // namespace kel4
