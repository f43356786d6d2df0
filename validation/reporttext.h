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

// text as the report shows it, with each byte that a terminal could take for
// something other than text written "%XX" (two upper-case hex digits):
//   - each byte below 0x20, and 0x7F (ESC as "%1B", a newline as "%0A");
//   - the bytes of a C1 control, U+0080 to U+009F ("%C2%9B"), which some terminals
//     take as a control sequence (U+009B) or a line end (U+0085);
//   - the bytes of a bidi control, U+202A to U+202E and U+2066 to U+2069
//     ("%E2%80%AE"), which would show the text after it reversed or moved;
//   - each byte that is no part of well-formed UTF-8 ("%9B"): a byte that starts no
//     sequence, a sequence cut short, an overlong form, a surrogate, a code point
//     above U+10FFFF.
// Every other byte stays as it is, so ordinary names, in any script, read as they
// are; a "%" stays too.
KELVALIDATION_API std::string ShownInReport(const std::string& text);

// name with each byte that is no part of well-formed UTF-8 written "%XX", and every
// other byte as it is: a name the XML library, which takes names as UTF-8, can take,
// and which tells the file it stands for as ShownInReport shows it.
std::string WithStrayBytesEscaped(const std::string& name);

}  // namespace kel4

#endif  // VALIDATION_REPORTTEXT_H_
