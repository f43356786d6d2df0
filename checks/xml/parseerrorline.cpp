/*
 * Formats one problem as a single report line, escaping control bytes in both texts first.
 */
#include "checks/xml/parseerrorline.h"

#include <ostream>

#include "log/logmanager.h"

namespace kel4 {
namespace {

// The null test comes first because a std::string cannot be built from a null pointer.
std::string ShownOrEmpty(const char* text) {
  return text == nullptr ? std::string() : ShownInReport(text);
}

}  // namespace

std::string ShownInReport(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test below
    // 0x20.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '%';
      // A newline, 0x0A, gives the digits 0 and A, so "%0A".
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

void WriteParseErrorLine(const char* file, std::uint64_t line, const char* message) {
  Log::Singleton::Instance() << "File " << ShownOrEmpty(file) << ", line " << line << " : "
                             << ShownOrEmpty(message) << std::endl;
}

}  // namespace kel4
