// The URIs that a project file names, and their percent-decoding.
//
// A URI entry of a project file is an element "attrVal" whose attribute "name" is
// "uri"; its URI, percent-encoded, is the value of the first child node of the
// entry's second child node, counting the whitespace text between elements as nodes:
//
//   <attrVal name="uri">
//     <value>a%20b</value>
//   </attrVal>
#ifndef CHECKS_XML_PROJECTURIS_H_
#define CHECKS_XML_PROJECTURIS_H_

#include <string>

#include "checks/xml/xmlplatformguard.h"
#include "kel/base/cvector.h"
#include "validation/export.h"

namespace kel4 {

// Appends the decoded URI of every URI entry of the file at xmlPath to uris, in
// document order. Validates nothing: each problem of the parse writes its
// parse-error line, and the entries of whatever document the parse produced are
// listed. The listing ends quietly, keeping what it appended, at the first failure
// and at the first entry it cannot read (an "attrVal" without "name", an entry
// without a second child, a second child without a child, or a first grandchild
// without a value). Throws only when the parser cannot be set up. Lists nothing
// when the guard failed to initialise the library.
KELVALIDATION_API void ListProjectURIs(const XMLPlatformGuard& guard, const char* xmlPath,
                                       CVector<std::string>* uris);

// The text with every escape '%' hex hex replaced by the byte it stands for, in one
// pass: the bytes an escape gives are not read again ("%2541" gives "%41"). Any
// other byte, a '%' without two hex digits after it included, stays as it is; the
// result may hold NUL bytes.
KELVALIDATION_API std::string DecodeURI(const std::string& encoded);

}  // namespace kel4

#endif  // CHECKS_XML_PROJECTURIS_H_
