// Bounded<Parser>: one of the XML library's parsers (its DOM parser or its SAX2
// reader) that counts what the library hands it against its ParseBound before taking
// it: every attribute value and default of an element, the text of every entity it
// expands, and every declaration of a DTD (parsebound.h). Past the bound, the parse
// ends with the library's OutOfMemoryException.
#ifndef DATAMODEL_STANDIN_MOUNT_BOUNDEDPARSER_H_
#define DATAMODEL_STANDIN_MOUNT_BOUNDEDPARSER_H_

#include <cstddef>
#include <utility>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/util/RefVectorOf.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "datamodel/standin/mount/parsebound.h"

namespace kel4 {
namespace standin {
namespace mount {

// What a text of length characters takes once produced.
inline std::size_t TextBytes(std::size_t length) { return kProducedPerCharacter * length; }

inline std::size_t Length(const XMLCh* text) {
  return text == nullptr ? 0 : xercesc::XMLString::stringLen(text);
}

template <class Parser>
class Bounded : public Parser {
 public:
  // The parser, made with arguments, which take their memory from bound.
  template <class... Arguments>
  explicit Bounded(ParseBound& bound, Arguments&&... arguments)
      : Parser(std::forward<Arguments>(arguments)...), bound_(bound) {}

  void startElement(const xercesc::XMLElementDecl& declaration, const unsigned int urlId,
                    const XMLCh* const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                    const XMLSize_t count, const bool isEmpty, const bool isRoot) override {
    // An attribute's value may be made of entities; a default is applied anew to
    // every element that leaves it out.
    std::size_t produced = 0;
    for (XMLSize_t i = 0; i < count; ++i) {
      const xercesc::XMLAttr* const attribute = attributes.elementAt(i);
      produced += TextBytes(Length(attribute->getValue()));
      if (!attribute->getSpecified()) {
        produced += kProducedPerItem + TextBytes(Length(attribute->getQName()));
      }
    }
    bound_.Hand(produced);
    Parser::startElement(declaration, urlId, prefix, attributes, count, isEmpty, isRoot);
  }
  void startEntityReference(const xercesc::XMLEntityDecl& entity) override {
    bound_.Hand(TextBytes(entity.getValueLen()));
    Parser::startEntityReference(entity);
  }
  void attDef(const xercesc::DTDElementDecl& element, const xercesc::DTDAttDef& attribute,
              const bool ignoring) override {
    bound_.Hand(kProducedPerItem +
                TextBytes(Length(attribute.getFullName()) + Length(attribute.getValue())));
    Parser::attDef(element, attribute, ignoring);
  }
  void doctypeComment(const XMLCh* const comment) override {
    bound_.Hand(kProducedPerItem + TextBytes(Length(comment)));
    Parser::doctypeComment(comment);
  }
  void doctypePI(const XMLCh* const target, const XMLCh* const data) override {
    bound_.Hand(kProducedPerItem + TextBytes(Length(target) + Length(data)));
    Parser::doctypePI(target, data);
  }
  void doctypeWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
    bound_.Hand(TextBytes(length));
    Parser::doctypeWhitespace(chars, length);
  }
  void elementDecl(const xercesc::DTDElementDecl& declaration, const bool isIgnored) override {
    bound_.Hand(kProducedPerItem);
    Parser::elementDecl(declaration, isIgnored);
  }
  void entityDecl(const xercesc::DTDEntityDecl& entity, const bool isPEDecl,
                  const bool isIgnored) override {
    bound_.Hand(kProducedPerItem + TextBytes(Length(entity.getName()) + entity.getValueLen()));
    Parser::entityDecl(entity, isPEDecl, isIgnored);
  }
  void notationDecl(const xercesc::XMLNotationDecl& notation, const bool isIgnored) override {
    bound_.Hand(kProducedPerItem);
    Parser::notationDecl(notation, isIgnored);
  }

 protected:
  ParseBound& bound_;
};

}  // namespace mount
}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_MOUNT_BOUNDEDPARSER_H_
