// TranscodedString: the 8-bit copy of a string of the XML library.
//
// Holds the text that XMLString::transcode makes from a UTF-16 string (XMLCh) with
// the library's memory manager, in the local 8-bit code page of the library's
// transcoding, and releases it with the same memory manager when it ends. A null
// string gives a null text. Use it only while the library is initialised.
#ifndef CHECKS_XML_TRANSCODEDSTRING_H_
#define CHECKS_XML_TRANSCODEDSTRING_H_

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

namespace kel4 {

class TranscodedString {
 public:
  // Throws what the library's transcoding throws (a text it cannot convert).
  explicit TranscodedString(const XMLCh* text)
      : text_(text == nullptr ? nullptr
                              : xercesc::XMLString::transcode(
                                    text, xercesc::XMLPlatformUtils::fgMemoryManager)) {}
  ~TranscodedString() {
    if (text_ != nullptr)
      xercesc::XMLString::release(&text_, xercesc::XMLPlatformUtils::fgMemoryManager);
  }

  TranscodedString(const TranscodedString&) = delete;
  TranscodedString& operator=(const TranscodedString&) = delete;

  // The text, terminated; null for a null string. Owned by this object.
  const char* Get() const { return text_; }

 private:
  char* text_;
};

// LibraryString: the other way, the library's UTF-16 form of an 8-bit text, made and
// released with the library's memory manager.
class LibraryString {
 public:
  explicit LibraryString(const char* text)
      : text_(xercesc::XMLString::transcode(text, xercesc::XMLPlatformUtils::fgMemoryManager)) {}
  ~LibraryString() { xercesc::XMLString::release(&text_, xercesc::XMLPlatformUtils::fgMemoryManager); }

  LibraryString(const LibraryString&) = delete;
  LibraryString& operator=(const LibraryString&) = delete;

  // The text, terminated. Owned by this object.
  const XMLCh* Get() const { return text_; }

 private:
  XMLCh* text_;
};

}  // namespace kel4

#endif  // CHECKS_XML_TRANSCODEDSTRING_H_
