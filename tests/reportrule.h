// The rule for outside text in the report, as tests and fuzz targets hold lines to
// it: a byte below 0x20, 0x7F, the bytes of a C1 control (U+0080 to U+009F) or of a
// bidi control (U+202A to U+202E, U+2066 to U+2069), and each byte of no well-formed
// UTF-8, show as "%XX"; every other byte as it is.
//
// Written apart from the library's ShownInReport, and another way (a sequence is
// decoded by its lead byte alone, then its code point is judged), so that a test of
// one against the other finds a fault in either.
#ifndef TESTS_REPORTRULE_H_
#define TESTS_REPORTRULE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

// The length of the sequence at text[at] when it is well-formed UTF-8 of a code
// point that the rule lets stand; 0 when its bytes are to be shown as escapes.
inline std::size_t AllowedSequenceAt(const std::string& text, std::size_t at) {
  const unsigned lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC0 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0                 ? 3
                             : lead >= 0xF0 && lead < 0xF8                 ? 4
                                                                           : 0;
  if (length == 0 || at + length > text.size()) return 0;
  std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool wellFormed =
      code >= kLeast[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) ||
                       (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
  return wellFormed && !control ? length : 0;
}

// text as the rule shows it.
inline std::string ShownByTheRule(const std::string& text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = AllowedSequenceAt(text, at);
    if (length > 0) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    char code[4];
    std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(text[at]));
    shown += code;
    ++at;
  }
  return shown;
}

// The offset of the first byte of text that the rule shows as an escape; npos when
// the text holds none, and so reads on a terminal as the text it is.
inline std::size_t FirstForbiddenByte(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = AllowedSequenceAt(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::string::npos;
}

}  // namespace testsupport

#endif  // TESTS_REPORTRULE_H_
