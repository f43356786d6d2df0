/*
 * Parses a project file into a DOM document and picks the URI entries out of it. A DOM node does
 * not carry its line, so ProjectParser notes the line of each element and entity reference while
 * the parse runs, keyed by node, and Entries looks it up afterwards. Entries therefore has to
 * follow the parse, on the same parser, while its document is alive.
 */
#include "datamodel/standin/mount/projectfile.h"

#include <unordered_map>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLString.hpp>

#include "datamodel/standin/mount/boundedparser.h"
#include "datamodel/standin/mount/problemtext.h"
#include "datamodel/standin/mount/xmlguards.h"

namespace kel4 {
namespace standin {
namespace mount {
namespace {

namespace xml = xercesc;

// Child number index of node, or null.
xml::DOMNode* Child(const xml::DOMNode* node, XMLSize_t index) {
  // Null in, or an index past the last child, gives null, so calls can be chained without checks
  // between them.
  const xml::DOMNodeList* const children = node == nullptr ? nullptr : node->getChildNodes();
  return children == nullptr ? nullptr : children->item(index);
}

// Reads a project file into a document, recording the line of each element and
// entity reference in it: the line on which its start tag, or the reference, ends.
class ProjectParser : public Bounded<xml::XercesDOMParser> {
 public:
  explicit ProjectParser(ParseBound& bound) : Bounded(bound, nullptr, &bound) {}

  void startElement(const xml::XMLElementDecl& declaration, const unsigned int urlId,
                    const XMLCh* const prefix, const xml::RefVectorOf<xml::XMLAttr>& attributes,
                    const XMLSize_t count, const bool isEmpty, const bool isRoot) override {
    // The base class has to run first: it creates the node and makes it the current one, which is
    // what Record uses as its key.
    Bounded::startElement(declaration, urlId, prefix, attributes, count, isEmpty, isRoot);
    Record();
  }
  void startEntityReference(const xml::XMLEntityDecl& entity) override {
    Bounded::startEntityReference(entity);
    Record();
  }

  // The URI entries of the document parsed (see projectfile.h); the line of an entry
  // is that of its second child.
  std::vector<UriEntry> Entries() {
    std::vector<UriEntry> entries;
    xml::DOMDocument* const document = getDocument();
    if (document == nullptr) return entries;
    xml::DOMNodeList* const elements = document->getElementsByTagName(u"attrVal");
    const XMLSize_t count = elements == nullptr ? 0 : elements->getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
      xml::DOMNode* const entry = elements->item(i);
      xml::DOMNamedNodeMap* const attributes = entry == nullptr ? nullptr : entry->getAttributes();
      xml::DOMNode* const name =
          attributes == nullptr ? nullptr : attributes->getNamedItem(u"name");
      // Ending here is no failure: the entries found so far are returned and ParseProject still
      // succeeds. An attrVal with another name is merely passed over.
      if (name == nullptr || name->getNodeValue() == nullptr) break;
      if (!xml::XMLString::equals(name->getNodeValue(), u"uri")) continue;
      // Child 0 is normally the whitespace before the tag. If the string element follows the
      // attrVal tag directly, it is child 0 itself, child 1 is null, and the list ends at this
      // entry.
      xml::DOMNode* const holder = Child(entry, 1);
      xml::DOMNode* const text = Child(holder, 0);
      if (text == nullptr || text->getNodeValue() == nullptr) break;
      const auto line = lines_.find(holder);
      entries.push_back({Utf8(text->getNodeValue()), line == lines_.end() ? 0 : line->second});
    }
    return entries;
  }

 private:
  void Record() {
    const xml::Locator* const locator = getScanner()->getLocator();
    lines_[getCurrentNode()] = locator == nullptr ? 0 : static_cast<int>(locator->getLineNumber());
  }

  // Keyed by node address and not cleared between parses, so one parser serves one document.
  std::unordered_map<const xml::DOMNode*, int> lines_;
};

}  // namespace

bool ParseProject(const std::string& path, std::vector<UriEntry>* entries, std::string* problem) {
  return ReadFile(path, problem, [&](const xml::InputSource& source, ParseLimits& limits) {
    StopAtErrors handler;
    ProjectParser parser(limits.bound);
    parser.setSecurityManager(&limits.expansions);
    parser.setXMLEntityResolver(&limits.sources);
    parser.setErrorHandler(&handler);
    // The caller's entries are replaced only once this returns; if it throws, they stay as they
    // were.
    parser.parse(source);
    *entries = parser.Entries();
  });
}

}  // namespace mount
}  // namespace standin
}  // namespace kel4
