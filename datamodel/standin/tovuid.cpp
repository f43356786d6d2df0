/*
 * Converts ids between their 16-byte value and the braced text form, so that parsing what ToString
 * wrote gives an equal id.
 */
#include "kel/tovuid.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace kel4 {

std::string TovUID::ToString() const {
  // 38 characters and the terminating NUL.
  char text[39];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned>(data1), data2, data3, data4[0], data4[1], data4[2], data4[3],
                data4[4], data4[5], data4[6], data4[7]);
  return text;
}

// Takes hex digits of either case; on failure, *uid is left untouched, since it is written only
// after the whole text has passed.
bool TovUID::Parse(const std::string& text, TovUID* uid) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}: the positions of the dashes, then 32 digits.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  std::uint8_t bytes[16];
  std::size_t digits = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return false;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const int value = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    // The first digit of a pair sets the byte, which was uninitialised, and the second fills its
    // low half: "7f" gives 0x70, then 0x7f.
    if (digits % 2 == 0) {
      bytes[digits / 2] = static_cast<std::uint8_t>(value << 4);
    } else {
      bytes[digits / 2] |= static_cast<std::uint8_t>(value);
    }
    ++digits;
  }
  // Joined most significant byte first, whatever the host's byte order; widening before the shift
  // keeps a top byte of 0x80 or more out of int's sign bit.
  uid->data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
  uid->data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  uid->data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(uid->data4, bytes + 8, 8);
  return true;
}

bool operator==(const TovUID& a, const TovUID& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, 8) == 0;
}

std::string DbObjectId::GetStr() const { return uid_.ToString(); }
std::string VersionId::GetStr() const { return uid_.ToString(); }

}  // namespace kel4
