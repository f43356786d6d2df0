/*
 * Writes one problem to the shared log as a single flushed line, with null texts made empty and
 * all others passed through ShownInReport before they reach the stream.
 */
#include "checks/xml/parseerrorline.h"

#include <ostream>
#include <string>

#include "log/logmanager.h"
#include "validation/reporttext.h"

namespace kel4 {
namespace {

std::string ShownOrEmpty(const char* text) {
  return text == nullptr ? std::string() : ShownInReport(text);
}

}  // namespace

void WriteParseErrorLine(const char* file, std::uint64_t line, const char* message) {
  Log::Singleton::Instance() << "File " << ShownOrEmpty(file) << ", line " << line << " : "
                             << ShownOrEmpty(message) << std::endl;
}

}  // namespace kel4
