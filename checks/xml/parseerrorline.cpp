#include "checks/xml/parseerrorline.h"

#include <ostream>

#include "log/logmanager.h"

namespace kel4 {
namespace {

const char* OrEmpty(const char* text) { return text == nullptr ? "" : text; }

}  // namespace

void WriteParseErrorLine(const char* file, std::uint64_t line, const char* message) {
  Log::Singleton::Instance() << "File " << OrEmpty(file) << ", line " << line << " : "
                             << OrEmpty(message) << std::endl;
}

}  // namespace kel4
