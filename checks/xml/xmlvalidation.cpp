#include "checks/xml/xmlvalidation.h"

#include <string>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "checks/xml/limiteddomparser.h"
#include "checks/xml/myerrorhandler.h"
#include "checks/xml/transcodedstring.h"
#include "log/logmanager.h"
#include "validation/reporttext.h"

namespace kel4 {
namespace {

using xercesc::AbstractDOMParser;

// Counts, without a line, the problems met while a schema loads, and keeps the
// first. A schema that cannot be read, or is no schema, must fail the file: the
// library would otherwise validate against nothing, or against a schema that the
// file names itself.
class SchemaProblems : public xercesc::DefaultHandler {
 public:
  explicit SchemaProblems(const char* schemaPath) : schemaPath_(schemaPath) {}

  int count() const { return count_; }

  void warning(const xercesc::SAXParseException& problem) override { Keep(problem); }
  void error(const xercesc::SAXParseException& problem) override { Keep(problem); }
  void fatalError(const xercesc::SAXParseException& problem) override { Keep(problem); }

  // The first problem as "File <file>, line <line> : <message>"; "" when none was met.
  std::string First() const {
    if (count_ == 0) return std::string();
    return "File " + file_ + ", line " + std::to_string(line_) + " : " + message_;
  }

  // One Error line: the schema could not be used, and the first problem, if any.
  void WriteUnusable() const {
    if (count_ == 0) {
      Log::Singleton::Instance() << Log::Error << "Schema " << ShownInReport(schemaPath_)
                                 << " could not be used\n";
      return;
    }
    Log::Singleton::Instance() << Log::Error << "Schema " << ShownInReport(schemaPath_)
                               << " could not be used: " << First() << "\n";
  }

 private:
  void Keep(const xercesc::SAXParseException& problem) {
    if (count_++ > 0) return;
    const TranscodedString file(problem.getSystemId());
    const TranscodedString message(problem.getMessage());
    file_ = ShownInReport(file.Get() != nullptr && *file.Get() != '\0' ? file.Get() : schemaPath_);
    line_ = problem.getLineNumber();
    message_ = ShownInReport(message.Get() != nullptr ? message.Get() : "");
  }

  const char* const schemaPath_;
  int count_ = 0;
  std::string file_;
  XMLFileLoc line_ = 0;
  std::string message_;
};

// Sets parser up for schema validation and loads the schema at schemaPath into its
// cache, with problems told; true when the schema can be used.
bool LoadSchema(LimitedDOMParser& parser, const char* schemaPath, SchemaProblems& problems) {
  parser.setValidationScheme(AbstractDOMParser::Val_Always);
  parser.setDoNamespaces(true);
  parser.setDoSchema(true);
  parser.setErrorHandler(&problems);
  return parser.loadGrammar(schemaPath, xercesc::Grammar::SchemaGrammarType, true) != nullptr &&
         problems.count() == 0;
}

}  // namespace

bool LoadXMLSchema(const XMLPlatformGuard& guard, const char* schemaPath, std::string* problem) {
  problem->clear();
  if (!guard.Initialized()) return false;
  LimitedDOMParser parser;
  SchemaProblems problems(schemaPath);
  if (LoadSchema(parser, schemaPath, problems)) return true;
  *problem = problems.First();
  return false;
}

bool ValidateXMLAgainstSchema(const XMLPlatformGuard& guard, const char* schemaPath,
                              const char* xmlPath) {
  if (!guard.Initialized()) return false;
  LimitedDOMParser parser;
  SchemaProblems schemaProblems(schemaPath);
  const bool schemaLoaded = LoadSchema(parser, schemaPath, schemaProblems);
  if (!schemaLoaded) schemaProblems.WriteUnusable();
  parser.useCachedGrammarInParse(true);
  MyErrorHandler handler(xmlPath);
  parser.ParseFile(xmlPath, handler);
  return schemaLoaded && handler.GetErrorCount() == 0;
}

bool ValidateXMLSyntax(const XMLPlatformGuard& guard, const char* xmlPath) {
  if (!guard.Initialized()) return false;
  LimitedDOMParser parser;
  parser.setValidationScheme(AbstractDOMParser::Val_Never);
  parser.setDoNamespaces(true);
  parser.setDoSchema(false);
  MyErrorHandler handler(xmlPath);
  parser.ParseFile(xmlPath, handler);
  return handler.GetErrorCount() == 0;
}

}  // namespace kel4
