// Outside text as a report line shows it.
//
// Names, URIs and data-source names come from a database's files, and the XML
// library's messages quote them. Every line of the report that shows such text shows
// it through ShownInReport, so that one rule holds for all of them.
#ifndef VALIDATION_REPORTTEXT_H_
#define VALIDATION_REPORTTEXT_H_

#include <string>

#include "validation/export.h"

namespace kel4 {

// text as the report shows it: each byte below 0x20, and 0x7F, written "%XX" (two
// upper-case hex digits), so that no name or message that comes from a file moves
// the reader's cursor, sets the terminal's title or starts a line of its own. Every
// other byte stays as it is, so ordinary names read as they are.
KELVALIDATION_API std::string ShownInReport(const std::string& text);

}  // namespace kel4

#endif  // VALIDATION_REPORTTEXT_H_
