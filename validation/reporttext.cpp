#include "validation/reporttext.h"

#include <cstddef>

namespace kel4 {
namespace {

// The length of the well-formed UTF-8 sequence that starts at text[at], with its code
// point in *code; 0 when none starts there. The ranges of each byte are those that
// leave out overlong forms, surrogates and code points above U+10FFFF.
std::size_t SequenceAt(const std::string& text, std::size_t at, char32_t* code) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  std::size_t length;
  unsigned char low = 0x80;   // the least and the greatest second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xBF;
    value = value << 6 | (next & 0x3F);
  }
  *code = value;
  return length;
}

// Whether a terminal may take the code point for something other than text.
bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

void AppendEscaped(std::string* shown, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  *shown += '%';
  *shown += kHex[byte >> 4];
  *shown += kHex[byte & 0xF];
}

// text with each byte of no well-formed UTF-8 written "%XX", and, when controls is
// true, each byte of a sequence that stands for a control too.
std::string Escaped(const std::string& text, bool controls) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = SequenceAt(text, at, &code);
    if (length == 0) {
      AppendEscaped(&shown, static_cast<unsigned char>(text[at++]));
      continue;
    }
    for (std::size_t i = 0; i < length; ++i) {
      if (controls && IsControl(code)) {
        AppendEscaped(&shown, static_cast<unsigned char>(text[at + i]));
      } else {
        shown += text[at + i];
      }
    }
    at += length;
  }
  return shown;
}

}  // namespace

std::string WithStrayBytesEscaped(const std::string& name) { return Escaped(name, false); }

std::string ShownInReport(const std::string& text) { return Escaped(text, true); }

}  // namespace kel4
