// The retried open: attempts and pauses through the loop's seam, and the retries of
// the XML library's own opens.
#include "checks/xml/openwithretries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/BinFileInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "checks/xml/xmlplatformguard.h"
#include "checks/xml/xmlvalidation.h"
#include "temporaryfolder.h"
#include "testsupport.h"
#include "xmltestsupport.h"

namespace {

using testsupport::RetryPauses;
using testsupport::XmlData;

// Counts the attempts of one open and records its pauses instead of sleeping.
struct Recorder {
  int attempts = 0;
  std::vector<int> pauses;
  std::function<void(int)> Pause() {
    return [this](int milliseconds) { pauses.push_back(milliseconds); };
  }
};

void* const kHandle = reinterpret_cast<void*>(0x1234);

TEST(OpenWithRetriesTest, AFileThatNeverOpensCostsSixAttemptsAndFivePauses) {
  std::vector<int> firstPauses;
  for (int open = 0; open < 2; ++open) {
    std::rand();  // whatever the generator's state, the same pauses follow
    Recorder r;
    void* const handle = kel4::OpenWithRetries(
        [&r]() -> void* {
          ++r.attempts;
          return nullptr;
        },
        r.Pause());
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(r.attempts, 6);
    ASSERT_EQ(r.pauses.size(), 5u);
    for (int pause : r.pauses) {
      EXPECT_GE(pause, 1);
      EXPECT_LE(pause, 100);
    }
    EXPECT_EQ(r.pauses, RetryPauses()) << "seeded with the process id";
    if (open == 0) firstPauses = r.pauses;
    EXPECT_EQ(r.pauses, firstPauses) << "open " << open;
  }
}

TEST(OpenWithRetriesTest, AnOpenThatSucceedsAtOnceNeitherPausesNorDraws) {
  std::srand(7);
  const int next = std::rand();
  std::srand(7);
  Recorder r;
  EXPECT_EQ(kel4::OpenWithRetries(
                [&r] {
                  ++r.attempts;
                  return kHandle;
                },
                r.Pause()),
            kHandle);
  EXPECT_EQ(r.attempts, 1);
  EXPECT_TRUE(r.pauses.empty());
  EXPECT_EQ(std::rand(), next) << "the generator was touched";
}

TEST(OpenWithRetriesTest, AFileCreatedDuringTheRetriesOpensAtTheNextAttempt) {
  const std::string path = ::testing::TempDir() + "openwithretries_late.xml";
  std::remove(path.c_str());
  Recorder r;
  std::FILE* const file = static_cast<std::FILE*>(kel4::OpenWithRetries(
      [&] {
        ++r.attempts;
        return static_cast<void*>(std::fopen(path.c_str(), "r"));
      },
      [&](int milliseconds) {
        r.pauses.push_back(milliseconds);
        if (r.pauses.size() == 2) std::fclose(std::fopen(path.c_str(), "w"));
      }));
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  std::remove(path.c_str());
  EXPECT_EQ(r.attempts, 3);
  EXPECT_EQ(r.pauses.size(), 2u);
}

class RetriedLibraryOpenTest : public testsupport::ReportTest {};

// The XML library's opens go through the retry whenever a guard holds it
// initialised: the first guard, one nested in it, and a guard after the library
// was shut down.
TEST_F(RetriedLibraryOpenTest, TheLibraryWaitsThePausesBeforeGivingUpOnAFile) {
  int total = 0;
  for (int pause : RetryPauses()) total += pause;
  const std::string missing = XmlData("missing.xml");
  const auto ExpectRetried = [&](const kel4::XMLPlatformGuard& guard, const char* what) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(kel4::ValidateXMLSyntax(guard, missing.c_str())) << what;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), total) << what;
  };
  {
    const kel4::XMLPlatformGuard outer;
    ExpectRetried(outer, "first guard");
    {
      const kel4::XMLPlatformGuard inner;
      ExpectRetried(inner, "nested guard");
    }
    ExpectRetried(outer, "after the nested guard");
  }
  const kel4::XMLPlatformGuard again;
  ExpectRetried(again, "guard after shutdown");
}

// The retrying manager stays in the library while a host keeps it initialised. Only
// the system's own parses are held to regular files: a host's parse of a FIFO, fed
// by a writer, reads it as the library's own manager would.
TEST_F(RetriedLibraryOpenTest, AHostsOwnParseOpensWhatTheLibraryWould) {
  using xercesc::XMLPlatformUtils;
  const testsupport::TemporaryFolder folder;
  const std::string fifo = folder.Fifo("host.xml");
  XMLPlatformUtils::Initialize();
  {
    const kel4::XMLPlatformGuard guard;
    EXPECT_FALSE(kel4::ValidateXMLSyntax(guard, fifo.c_str()));  // refused, without a writer
  }
  // A refused open lets the writer in and closes on it: it sees EPIPE, not SIGPIPE.
  void (*const pipeAction)(int) = signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const int out = open(fifo.c_str(), O_WRONLY);
    if (out < 0) return;
    const char text[] = "<host/>";
    EXPECT_EQ(write(out, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(out);
  });
  int problems = -1;
  {
    struct Counter : xercesc::DefaultHandler {
      int problems = 0;
      void error(const xercesc::SAXParseException&) override { ++problems; }
      void fatalError(const xercesc::SAXParseException&) override { ++problems; }
    } counter;
    xercesc::XercesDOMParser parser;
    parser.setErrorHandler(&counter);
    parser.parse(fifo.c_str());
    problems = counter.problems;
  }
  // A writer still waiting (the parse never opened the FIFO) is let go.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (reader >= 0) close(reader);
  signal(SIGPIPE, pipeAction);
  XMLPlatformUtils::Terminate();
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(Report(), "File " + fifo + ", line 0 : unable to open primary document entity '" +
                          fifo + "'\n");
}

// A host's own open while a guard lives is the library's open, by an 8-bit name as
// by a wide one: a device that no parse of the system's own reads opens, and reads
// as what it holds.
TEST_F(RetriedLibraryOpenTest, AHostsOwnOpenByNameIsNotRefused) {
  const kel4::XMLPlatformGuard guard;
  ASSERT_TRUE(guard.Initialized());
  XMLByte buffer[8];
  {
    xercesc::BinFileInputStream narrow("/dev/null");
    ASSERT_TRUE(narrow.getIsOpen()) << "8-bit name";
    EXPECT_EQ(narrow.readBytes(buffer, sizeof buffer), 0u);
  }
  XMLCh* name = xercesc::XMLString::transcode("/dev/null");
  {
    xercesc::BinFileInputStream wide(name);
    EXPECT_TRUE(wide.getIsOpen()) << "wide name";
  }
  xercesc::XMLString::release(&name);
  EXPECT_EQ(Report(), "");
}

}  // namespace
