// Pieces of XML that tests generate: repeated text, and entities nested in entities.
#ifndef TESTS_GENERATEDXML_H_
#define TESTS_GENERATEDXML_H_

#include <cstddef>
#include <string>

namespace testsupport {

inline std::string Repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Entities a0 .. a<levels> where a0 is text and each next one names the one before it
// ten times: a<levels> makes text 10^levels times over.
inline std::string NestedEntities(const std::string& text, int levels) {
  std::string declarations = "<!ENTITY a0 \"" + text + "\">\n";
  for (int i = 1; i <= levels; ++i) {
    declarations += "<!ENTITY a" + std::to_string(i) + " \"" +
                    Repeated("&a" + std::to_string(i - 1) + ";", 10) + "\">\n";
  }
  return declarations;
}

}  // namespace testsupport

#endif  // TESTS_GENERATEDXML_H_
