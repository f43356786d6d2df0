// The parse-error line: one line of the report for each problem that the XML
// library finds in a file, written by MyErrorHandler (myerrorhandler.h).
//
//   File <file>, line <line> : <message>
//
// The line carries no message type, so the log error counters do not count it. The
// file and the message are shown as ShownInReport shows them.
#ifndef CHECKS_XML_PARSEERRORLINE_H_
#define CHECKS_XML_PARSEERRORLINE_H_

#include <cstdint>
#include <string>

#include "validation/export.h"

namespace kel4 {

// text as the report shows it: each byte below 0x20, and 0x7F, written "%XX" (two
// upper-case hex digits), so that no name or message that comes from a file moves
// the reader's cursor, sets the terminal's title or starts a line of its own. Every
// other byte stays as it is, so ordinary names read as they are.
std::string ShownInReport(const std::string& text);

// Writes one parse-error line. file and message are the library's texts; a null one
// is written as empty text.
KELVALIDATION_API void WriteParseErrorLine(const char* file, std::uint64_t line,
                                           const char* message);

}  // namespace kel4

#endif  // CHECKS_XML_PARSEERRORLINE_H_
