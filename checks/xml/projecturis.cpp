/*
 * Parses a project file into a DOM tree and copies the decoded URIs out of it, one string for each
 * matching entry. ListProjectURIs sets up the handler and parser, AppendURIs walks the resulting
 * document, and DecodeURI turns each value into bytes. Entries are appended as they are found, so
 * a walk that ends early leaves the earlier ones in the caller's vector.
 */
#include "checks/xml/projecturis.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "checks/xml/limiteddomparser.h"
#include "checks/xml/myerrorhandler.h"
#include "checks/xml/transcodedstring.h"

namespace kel4 {
namespace {

using xercesc::DOMNode;
using xercesc::XMLPlatformUtils;
using xercesc::XMLString;

// Inputs up to this length decode in a buffer on the stack.
constexpr std::size_t kStackBufferBytes = 1008;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Child number index of node, or null.
DOMNode* Child(DOMNode* node, XMLSize_t index) {
  xercesc::DOMNodeList* const children = node->getChildNodes();
  return children == nullptr ? nullptr : children->item(index);
}

// Walks the URI entries of document, stopping at the first one it cannot read.
void AppendURIs(xercesc::DOMDocument* document, CVector<std::string>* uris) {
  if (document == nullptr) return;
  xercesc::DOMNodeList* entries;
  {
    const LibraryString tag("attrVal");
    entries = document->getElementsByTagName(tag.Get());
  }
  if (entries == nullptr) return;
  const XMLSize_t count = entries->getLength();
  for (XMLSize_t i = 0; i < count; ++i) {
    DOMNode* const entry = entries->item(i);
    if (entry == nullptr) return;
    xercesc::DOMNamedNodeMap* const attributes = entry->getAttributes();
    if (attributes == nullptr) return;
    DOMNode* name;
    {
      const LibraryString attribute("name");
      name = attributes->getNamedItem(attribute.Get());
    }
    if (name == nullptr) return;
    const TranscodedString nameValue(name->getNodeValue());
    if (nameValue.Get() == nullptr) return;
    // An entry with another name is only skipped, while the returns around this line end the whole
    // listing.
    if (std::strcmp(nameValue.Get(), "uri") != 0) continue;

    // Index 1 because the line break before the inner element is child 0. An entry written without
    // that whitespace has its element at 0, and the listing ends here.
    DOMNode* const holder = Child(entry, 1);
    if (holder == nullptr) return;
    DOMNode* const text = Child(holder, 0);
    if (text == nullptr) return;
    const TranscodedString uri(text->getNodeValue());
    if (uri.Get() == nullptr) return;
    uris->PushBack(DecodeURI(uri.Get()));
  }
}

}  // namespace

void ListProjectURIs(const XMLPlatformGuard& guard, const char* xmlPath,
                     CVector<std::string>* uris) {
  if (!guard.Initialized()) return;
  MyErrorHandler handler(xmlPath);
  // Built outside the try block, so a failed setup reaches the caller, and after handler, so it is
  // destroyed first.
  LimitedDOMParser parser;
  try {
    parser.ParseFile(xmlPath, handler);
    AppendURIs(parser.getDocument(), uris);
  } catch (...) {
    // The listing ends here; what it appended stays.
  }
}

std::string DecodeURI(const std::string& encoded) {
  const std::size_t length = encoded.size();
  char onStack[kStackBufferBytes];
  std::unique_ptr<char[]> onHeap;
  char* decoded = onStack;
  // Decoding never lengthens the text, so length bytes are enough for either buffer.
  if (length > kStackBufferBytes) {
    onHeap.reset(new char[length]);
    decoded = onHeap.get();
  }

  std::size_t written = 0;
  std::size_t p = 0;
  // The subtraction cannot wrap, since an escape is consumed only when three bytes remain. For
  // "a%20b", p goes 0, 1, 4; the last byte is then left to the loop below, giving "a b".
  for (; length - p >= 3; ++p) {
    if (encoded[p] == '%') {
      const int high = HexValue(encoded[p + 1]);
      const int low = HexValue(encoded[p + 2]);
      if (high >= 0 && low >= 0) {
        decoded[written++] = static_cast<char>(high << 4 | low);
        p += 2;
        continue;
      }
    }
    decoded[written++] = encoded[p];
  }
  for (; p < length; ++p) decoded[written++] = encoded[p];
  return std::string(decoded, written);
}

}  // namespace kel4
