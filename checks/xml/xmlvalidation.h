// Validation of one XML file: against an XSD schema, or for well-formedness only.
//
// Each call parses the file with a parser of its own and writes one parse-error line
// (parseerrorline.h) for every problem that the XML library reports in the file,
// warnings included; the verdict is true only when there was none. The parser
// expands at most 50,000 entities in a file (limiteddomparser.h). Nothing is kept
// from one call to the next: each schema validation reads its schema again. Paths
// are terminated 8-bit strings that the library takes as system ids (a file path or
// a URL). Nothing is caught: an exception of the library, the log or an allocation
// leaves the call without a verdict.
#ifndef CHECKS_XML_XMLVALIDATION_H_
#define CHECKS_XML_XMLVALIDATION_H_

#include <string>

#include "checks/xml/xmlplatformguard.h"
#include "validation/export.h"

namespace kel4 {

// True when the schema at schemaPath was loaded without a problem and the file at
// xmlPath was then parsed and validated against it without a problem. A schema that
// cannot be used writes one Error line, before the file's lines:
//
//   Schema <schemaPath> could not be used: File <file>, line <line> : <message>
//
// with the first problem the library met while loading it; the path, the file and
// the message are shown as ShownInReport shows them. The file is still parsed.
// False, without a line, when the guard failed to initialise the library.
KELVALIDATION_API bool ValidateXMLAgainstSchema(const XMLPlatformGuard& guard,
                                                const char* schemaPath, const char* xmlPath);

// Loads the schema at schemaPath as ValidateXMLAgainstSchema loads it, and writes
// nothing: true when it can be used. Otherwise false, with the first problem the
// library met as "File <file>, line <line> : <message>" in *problem, the file and
// the message shown as ShownInReport (validation/reporttext.h) shows them ("" when
// it met none, and when the guard failed to initialise the library).
KELVALIDATION_API bool LoadXMLSchema(const XMLPlatformGuard& guard, const char* schemaPath,
                                     std::string* problem);

// True when the file at xmlPath was parsed, with namespaces and without
// validation, without a problem. False, without a line, when the guard failed to
// initialise the library.
KELVALIDATION_API bool ValidateXMLSyntax(const XMLPlatformGuard& guard, const char* xmlPath);

}  // namespace kel4

#endif  // CHECKS_XML_XMLVALIDATION_H_
