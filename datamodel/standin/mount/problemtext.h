// Text of the mount's problem lines: names and messages of the XML library as UTF-8,
// and every byte that could act as a control shown as an escape.
#ifndef DATAMODEL_STANDIN_MOUNT_PROBLEMTEXT_H_
#define DATAMODEL_STANDIN_MOUNT_PROBLEMTEXT_H_

#include <string>

#include <xercesc/util/XercesDefs.hpp>

namespace kel4 {
namespace standin {
namespace mount {

// The UTF-8 form of length characters of text; "" for null text.
std::string Utf8(const XMLCh* text, XMLSize_t length);
// The UTF-8 form of a terminated text; "" for null text.
std::string Utf8(const XMLCh* text);

// text with each byte that a terminal could take for something other than text
// written as a URI escapes it, "%1B": each byte below 0x20, and DEL; the bytes of a
// C1 control (U+0080 to U+009F, "%C2%9B") and of a bidi control (U+202A to U+202E,
// U+2066 to U+2069, "%E2%80%AE"); and each byte that is no part of well-formed UTF-8
// ("%9B"; an overlong form, a surrogate and a code point above U+10FFFF are none). A
// problem line holds names and URIs as they are, also inside the XML library's
// messages, and one of their bytes could otherwise end the line, clear a screen, move
// a cursor or show the text after it reversed. Every other byte stays as it is.
std::string WithControlBytesShown(const std::string& text);

// name with each byte that is no part of well-formed UTF-8 written "%XX", and every
// other byte as it is: a name the XML library, which takes names as UTF-8, can take,
// and which tells the file it stands for as the problem lines show it.
std::string WithStrayBytesEscaped(const std::string& name);

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_PROBLEMTEXT_H_
