/*
 * Runs a SAX2 parse over one data file and turns each element directly below the root into a
 * Written record. ParseDataFile wires the parser to the limits that ReadFile hands it, and
 * DataFileReader receives the events, checks the attributes and appends to the caller's vector as
 * it goes. The type and owner references stay as id text, because they may name an object that
 * comes later or in another file; Mount resolves them after its loop over the files. A throw from
 * startElement ends the parse.
 */
#include "datamodel/standin/mount/datafile.h"

#include <stdexcept>

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "datamodel/standin/mount/boundedparser.h"
#include "datamodel/standin/mount/problemtext.h"
#include "datamodel/standin/mount/xmlguards.h"

namespace kel4 {
namespace standin {
namespace mount {
namespace {

namespace xml = xercesc;

// An absent attribute gives "", just as an empty one does, because getValue returns null for it.
// The transcoded name can be released before value is read, since value points into attributes.
std::string Attribute(const xml::Attributes& attributes, const char* name) {
  XMLCh* wide = xml::XMLString::transcode(name);
  const XMLCh* value = attributes.getValue(wide);
  xml::XMLString::release(&wide);
  return Utf8(value);
}

// Collects the objects of one data file.
class DataFileReader : public StopAtErrors {
 public:
  DataFileReader(std::vector<Written>* objects, ParseBound& bound)
      : objects_(objects), bound_(bound) {}

  void setDocumentLocator(const xml::Locator* const locator) override { locator_ = locator; }

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname,
                    const xml::Attributes& attributes) override {
    // Deeper elements are ignored but must still be counted: an x inside a type arrives at depth
    // 3, and the two end tags bring the depth back to 1, so that the next object is seen at 2.
    ++depth_;
    const std::string name = Utf8(qname);
    if (depth_ == 1) {
      if (name != "kel") throw std::runtime_error("the root element is not kel");
      return;
    }
    if (depth_ != 2) return;
    Written w;
    if (name == "type") {
      w.object.kind = ObjectKind::kType;
    } else if (name == "value") {
      w.object.kind = ObjectKind::kValue;
    } else if (name == "metadata") {
      w.object.kind = ObjectKind::kMetaData;
    } else {
      throw std::runtime_error("unknown object element " + name);
    }
    if (!TovUID::Parse(Attribute(attributes, "id"), &w.object.id)) {
      throw std::runtime_error("an object without a valid id");
    }
    const std::string version = Attribute(attributes, "version");
    // Without a version the object keeps the default of ObjectSpec; only one that is present must
    // parse.
    if (!version.empty() && !TovUID::Parse(version, &w.object.version)) {
      throw std::runtime_error("an object with an invalid version");
    }
    w.object.name = Attribute(attributes, "name");
    w.object.uri = Attribute(attributes, "uri");
    const std::string latest = Attribute(attributes, "latest");
    // Only the exact texts "false" and "0" turn this off; an absent attribute, or "False", leaves
    // it on.
    w.object.usesLatestType = latest != "false" && latest != "0";
    w.object.line = locator_ == nullptr ? 0 : static_cast<int>(locator_->getLineNumber());
    w.type = Attribute(attributes, "type");
    w.owner = Attribute(attributes, "owner");
    // What the reader keeps counts as what the parse produced.
    bound_.Produce(sizeof w + w.object.name.size() + w.object.uri.size() + w.type.size() +
                   w.owner.size());
    objects_->push_back(w);
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { --depth_; }

 private:
  std::vector<Written>* const objects_;
  ParseBound& bound_;
  const xml::Locator* locator_ = nullptr;
  int depth_ = 0;
};

}  // namespace

bool ParseDataFile(const std::string& path, std::vector<Written>* objects, std::string* problem) {
  // The parser is made inside ReadFile's handling of failures, so that one made
  // without memory fails the file too.
  return ReadFile(path, problem, [&](const xml::InputSource& source, ParseLimits& limits) {
    // Declared before the reader, which keeps plain pointers to it, so that it is destroyed after
    // the reader.
    DataFileReader handler(objects, limits.bound);
    Bounded<xml::SAX2XMLReaderImpl> reader(limits.bound, &limits.bound);
    reader.setFeature(xml::XMLUni::fgSAX2CoreNameSpaces, false);
    // The property travels as a void pointer, so the compiler does not check that it points to the
    // library's SecurityManager.
    reader.setProperty(xml::XMLUni::fgXercesSecurityManager, &limits.expansions);
    reader.setXMLEntityResolver(&limits.sources);
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    // So that the library tells the reader of the DTD's declarations.
    reader.setDeclarationHandler(&handler);
    reader.parse(source);
  });
}

}  // namespace mount
}  // namespace standin
}  // namespace kel4
