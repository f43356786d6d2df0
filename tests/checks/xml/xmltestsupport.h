// What the tests of the XML support and of the file checks share: the fixture
// files, the report as typed lines, and the pauses that a failing open waits.
#ifndef TESTS_CHECKS_XML_XMLTESTSUPPORT_H_
#define TESTS_CHECKS_XML_XMLTESTSUPPORT_H_

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "log/standin/testing.h"

namespace testsupport {

// The path of a fixture file under tests/data/xml (missing.* names no file).
inline std::string XmlData(const std::string& name) {
  return std::string(KELV_TEST_DATA) + "/xml/" + name;
}

// Each message as its text, after "E: " for an Error and "W: " for a Warning.
inline std::vector<std::string> TypedLines(const std::vector<Log::testing::Message>& messages) {
  std::vector<std::string> lines;
  for (const Log::testing::Message& m : messages) {
    const char* tag = m.type == Log::Error ? "E: " : m.type == Log::Warning ? "W: " : "";
    lines.push_back(tag + m.text);
  }
  return lines;
}

// The pauses, in milliseconds, that every open of this process waits when its
// first attempt fails.
inline std::vector<int> RetryPauses() {
  std::srand(static_cast<unsigned>(getpid()));
  std::vector<int> pauses;
  for (int i = 0; i < 5; ++i) pauses.push_back(std::rand() % 100 + 1);
  return pauses;
}

}  // namespace testsupport

#endif  // TESTS_CHECKS_XML_XMLTESTSUPPORT_H_
