#include "datamodel/standin/mount/problemtext.h"

#include <cstddef>

#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

namespace kel4 {
namespace standin {
namespace mount {

namespace {

// The length of the well-formed UTF-8 sequence at text[at], with its code point in
// *code; 0 when none starts there. Each byte after the first must lie in the range
// that its place allows (the ranges leave out overlong forms, surrogates and code
// points above U+10FFFF).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, unsigned long* code) {
  const unsigned char first = static_cast<unsigned char>(text[at]);
  if (first < 0x80) {
    *code = first;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    low = first == 0xe0 ? 0xa0 : 0x80;
    high = first == 0xed ? 0x9f : 0xbf;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    low = first == 0xf0 ? 0x90 : 0x80;
    high = first == 0xf4 ? 0x8f : 0xbf;
  }
  if (length == 0 || text.size() - at < length) return 0;
  *code = first & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xbf;
    *code = *code << 6 | (next & 0x3f);
  }
  return length;
}

// The length of the well-formed UTF-8 sequence at text[at] when it stands for text,
// no control; 0 when its first byte is to be escaped.
std::size_t TextSequenceAt(const std::string& text, std::size_t at) {
  unsigned long code = 0;
  const std::size_t length = Utf8SequenceAt(text, at, &code);
  const bool c0 = code < 0x20 || code == 0x7f;
  const bool c1 = code >= 0x80 && code <= 0x9f;
  const bool bidi = (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
  return c0 || c1 || bidi ? 0 : length;
}

// text with each byte at which sequenceAt finds no sequence written "%XX".
std::string Escaped(const std::string& text,
                    std::size_t (*sequenceAt)(const std::string&, std::size_t)) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = sequenceAt(text, at);
    if (length > 0) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    shown += '%';
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xf];
    ++at;
  }
  return shown;
}

}  // namespace

std::string Utf8(const XMLCh* text, XMLSize_t length) {
  if (text == nullptr || length == 0) return std::string();
  const xercesc::TranscodeToStr utf8(text, length, "UTF-8");
  return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::string Utf8(const XMLCh* text) {
  return text == nullptr ? std::string() : Utf8(text, xercesc::XMLString::stringLen(text));
}

std::string WithControlBytesShown(const std::string& text) {
  return Escaped(text, &TextSequenceAt);
}

std::string WithStrayBytesEscaped(const std::string& name) {
  return Escaped(name, [](const std::string& text, std::size_t at) {
    unsigned long code = 0;
    return Utf8SequenceAt(text, at, &code);
  });
}

}  // namespace mount
}  // namespace standin
}  // namespace kel4
