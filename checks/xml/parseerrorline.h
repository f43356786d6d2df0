// The parse-error line: one line of the report for each problem that the XML
// library finds in a file, written by MyErrorHandler (myerrorhandler.h).
//
//   File <file>, line <line> : <message>
//
// The line carries no message type, so the log error counters do not count it. The
// file and the message are shown as ShownInReport (validation/reporttext.h) shows
// them.
#ifndef CHECKS_XML_PARSEERRORLINE_H_
#define CHECKS_XML_PARSEERRORLINE_H_

#include <cstdint>

#include "validation/export.h"

namespace kel4 {

// Writes one parse-error line. file and message are the library's texts; a null one
// is written as empty text.
KELVALIDATION_API void WriteParseErrorLine(const char* file, std::uint64_t line,
                                           const char* message);

}  // namespace kel4

#endif  // CHECKS_XML_PARSEERRORLINE_H_
