#include "checks/xml/xmlvalidation.h"

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "checks/xml/myerrorhandler.h"

namespace kel4 {
namespace {

using xercesc::AbstractDOMParser;
using xercesc::XercesDOMParser;

// Counts, without a line, the problems met while a schema loads. A schema that
// cannot be read, or is no schema, must fail the file: the library would otherwise
// validate against nothing, or against a schema that the file names itself.
class SchemaProblemCounter : public xercesc::DefaultHandler {
 public:
  int count() const { return count_; }

  void warning(const xercesc::SAXParseException&) override { ++count_; }
  void error(const xercesc::SAXParseException&) override { ++count_; }
  void fatalError(const xercesc::SAXParseException&) override { ++count_; }

 private:
  int count_ = 0;
};

}  // namespace

bool ValidateXMLAgainstSchema(const XMLPlatformGuard& guard, const char* schemaPath,
                              const char* xmlPath) {
  if (!guard.Initialized()) return false;
  XercesDOMParser parser;
  parser.setValidationScheme(AbstractDOMParser::Val_Always);
  parser.setDoNamespaces(true);
  parser.setDoSchema(true);
  SchemaProblemCounter schemaProblems;
  parser.setErrorHandler(&schemaProblems);
  const bool schemaLoaded =
      parser.loadGrammar(schemaPath, xercesc::Grammar::SchemaGrammarType, true) != nullptr &&
      schemaProblems.count() == 0;
  parser.useCachedGrammarInParse(true);
  MyErrorHandler handler;
  parser.setErrorHandler(&handler);
  parser.parse(xmlPath);
  return schemaLoaded && handler.GetErrorCount() == 0;
}

bool ValidateXMLSyntax(const XMLPlatformGuard& guard, const char* xmlPath) {
  if (!guard.Initialized()) return false;
  XercesDOMParser parser;
  parser.setValidationScheme(AbstractDOMParser::Val_Never);
  parser.setDoNamespaces(true);
  parser.setDoSchema(false);
  MyErrorHandler handler;
  parser.setErrorHandler(&handler);
  parser.parse(xmlPath);
  return handler.GetErrorCount() == 0;
}

}  // namespace kel4
