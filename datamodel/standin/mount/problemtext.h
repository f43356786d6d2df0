// Text of the mount's problem lines: names and messages of the XML library as UTF-8,
// and every control byte shown as an escape.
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

// text with each control byte (below 0x20, and DEL) written as a URI escapes it,
// "%1B". A problem line holds names and URIs as they are, also inside the XML
// library's messages, and one of their bytes could otherwise end the line, clear a
// screen or move a cursor when the line is shown.
std::string WithControlBytesShown(const std::string& text);

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_PROBLEMTEXT_H_
