// What the tests of the XML support and of the file checks share: the fixture
// files, a guard for work that may block on a FIFO, the report as typed lines, and
// the pauses that a failing open waits.
#ifndef TESTS_CHECKS_XML_XMLTESTSUPPORT_H_
#define TESTS_CHECKS_XML_XMLTESTSUPPORT_H_

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "log/standin/testing.h"
#include "temporaryfolder.h"

namespace testsupport {

// The path of a fixture file under tests/data/xml (missing.* names no file).
inline std::string XmlData(const std::string& name) {
  return std::string(KELV_TEST_DATA) + "/xml/" + name;
}

// Runs work on a thread of its own; true when it finishes with nobody writing to the
// FIFO at fifo. A work still running after a minute is taken as blocked on the FIFO:
// writers then come and go on it until the work finishes, so that the test fails
// instead of hanging.
template <class Work>
bool FinishesWithoutAWriter(const std::string& fifo, Work work) {
  std::future<void> done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  }
  done.get();
  return false;
}

// The number of file descriptors the process has open.
inline int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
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
