#include "datamodel/standin/mount/problemtext.h"

#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

namespace kel4 {
namespace standin {
namespace mount {

std::string Utf8(const XMLCh* text, XMLSize_t length) {
  if (text == nullptr || length == 0) return std::string();
  const xercesc::TranscodeToStr utf8(text, length, "UTF-8");
  return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::string Utf8(const XMLCh* text) {
  return text == nullptr ? std::string() : Utf8(text, xercesc::XMLString::stringLen(text));
}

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

}  // namespace mount
}  // namespace standin
}  // namespace kel4
