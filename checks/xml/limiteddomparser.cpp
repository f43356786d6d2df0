/*
 * Runs a DOM parse while a shared bound keeps count of what the parse produces. ParseFile starts
 * the bound, opens the source with it, parses, stops it and turns a passed bound or exhausted
 * memory into an error line for the handler. During the parse the library calls the overrides
 * below; each hands the bound a charge for its item, then forwards the same arguments to the base
 * class, which handles them as usual. The charge comes first, so that an item is counted before
 * the base class spends memory on it.
 */
#include "checks/xml/limiteddomparser.h"

#include <string>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

namespace kel4 {
namespace {

using xercesc::XMLString;

// A null text counts as 0 characters, so callers can add up optional parts, such as a missing
// default value, without testing them.
std::size_t Length(const XMLCh* text) { return text == nullptr ? 0 : XMLString::stringLen(text); }

// What a text takes once produced.
std::size_t TextBytes(std::size_t length) { return kProducedPerCharacter * length; }

}  // namespace

// The bound is also the parser's memory manager, so the parser's own allocations go through it.
// The null first argument supplies no validator.
LimitedDOMParser::LimitedDOMParser() : xercesc::XercesDOMParser(nullptr, &bound) {
  setSecurityManager(&expansions);
}

void LimitedDOMParser::ParseFile(const char* path, MyErrorHandler& handler) {
  setLoadSchema(false);
  setXMLEntityResolver(&resources);
  setErrorHandler(&handler);
  // Started before the file is opened, because OpenParsedFile is given the bound as well.
  bound.Start();
  bool outOfMemory = false;
  try {
    const ParsedFile file = OpenParsedFile(path, bound);
    // The resolver must know the permitted folder before parse begins, since the parse asks it for
    // the DTD and external entities.
    resources.Confine(file.readable);
    parse(*file.source);
  } catch (const xercesc::OutOfMemoryException&) {
    outOfMemory = true;
  }
  bound.Stop();
  // A parse that passed its bound fails, also when it ended before it could be refused.
  if (outOfMemory || bound.Passed()) {
    const xercesc::Locator* const at = getScanner()->getLocator();
    // Both conditions can hold at once. The text then names the bound with its figures; the plain
    // wording is left for a parse that ran out of memory within its bound.
    const std::string why = bound.Passed()
                                ? "out of memory: a parse of a file of " +
                                      std::to_string(bound.BytesRead()) + " bytes may take " +
                                      std::to_string(bound.PassedBound()) + " bytes"
                                : std::string("out of memory");
    handler.ReportError(path, at == nullptr ? 0 : at->getLineNumber(), why.c_str());
  }
}

void LimitedDOMParser::startElement(const xercesc::XMLElementDecl& declaration,
                                    const unsigned int urlId, const XMLCh* const prefix,
                                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                                    const XMLSize_t count, const bool isEmpty,
                                    const bool isRoot) {
  // An attribute's value may be made of entities; a default is applied anew to every
  // element that leaves it out.
  std::size_t produced = 0;
  // A written attribute is charged for its value alone, a defaulted one also for an item and its
  // name. With the name "a" and the value "xyz", the written form counts 3 characters, the
  // defaulted form 4 characters plus one item.
  for (XMLSize_t i = 0; i < count; ++i) {
    const xercesc::XMLAttr* const attribute = attributes.elementAt(i);
    produced += TextBytes(Length(attribute->getValue()));
    if (!attribute->getSpecified()) {
      produced += kProducedPerItem + TextBytes(Length(attribute->getQName()));
    }
  }
  bound.Hand(produced);
  xercesc::XercesDOMParser::startElement(declaration, urlId, prefix, attributes, count, isEmpty,
                                         isRoot);
}

// Charged at each reference, not once per entity: 50 references to an entity of 1,000 characters
// count as 50,000 characters, though the document holds the text once.
void LimitedDOMParser::startEntityReference(const xercesc::XMLEntityDecl& entity) {
  bound.Hand(TextBytes(entity.getValueLen()));
  xercesc::XercesDOMParser::startEntityReference(entity);
}

void LimitedDOMParser::attDef(const xercesc::DTDElementDecl& element,
                              const xercesc::DTDAttDef& attribute, const bool ignoring) {
  bound.Hand(kProducedPerItem + TextBytes(Length(attribute.getFullName()) +
                                             Length(attribute.getValue())));
  xercesc::XercesDOMParser::attDef(element, attribute, ignoring);
}

void LimitedDOMParser::doctypeComment(const XMLCh* const comment) {
  bound.Hand(kProducedPerItem + TextBytes(Length(comment)));
  xercesc::XercesDOMParser::doctypeComment(comment);
}

void LimitedDOMParser::doctypePI(const XMLCh* const target, const XMLCh* const data) {
  bound.Hand(kProducedPerItem + TextBytes(Length(target) + Length(data)));
  xercesc::XercesDOMParser::doctypePI(target, data);
}

// Charged by length alone, with no amount per item as comments and processing instructions have.
void LimitedDOMParser::doctypeWhitespace(const XMLCh* const chars, const XMLSize_t length) {
  bound.Hand(TextBytes(length));
  xercesc::XercesDOMParser::doctypeWhitespace(chars, length);
}

// A flat charge, whatever the size of the declared content.
void LimitedDOMParser::elementDecl(const xercesc::DTDElementDecl& declaration,
                                   const bool isIgnored) {
  bound.Hand(kProducedPerItem);
  xercesc::XercesDOMParser::elementDecl(declaration, isIgnored);
}

// Counts the declaration's own text once, even if the entity is never used; startEntityReference
// charges for its uses on top.
void LimitedDOMParser::entityDecl(const xercesc::DTDEntityDecl& entity, const bool isPEDecl,
                                  const bool isIgnored) {
  bound.Hand(kProducedPerItem + TextBytes(Length(entity.getName()) + entity.getValueLen()));
  xercesc::XercesDOMParser::entityDecl(entity, isPEDecl, isIgnored);
}

void LimitedDOMParser::notationDecl(const xercesc::XMLNotationDecl& notation,
                                    const bool isIgnored) {
  bound.Hand(kProducedPerItem);
  xercesc::XercesDOMParser::notationDecl(notation, isIgnored);
}

}  // namespace kel4
