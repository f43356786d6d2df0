// The error counter: only Error messages, only while it lives, every live counter.
#include "validation/scopedlogerrorcounter.h"

#include <gtest/gtest.h>

#include <memory>

#include "testsupport.h"

namespace {

using kel4::ScopedLogErrorCounter;

// Logs messages of each type by stream and by format call, and checks that a counter adds up the
// errors logged between its construction and destruction, also when two counters overlap. The last
// test calls the hook directly, without the logger.
class ErrorCounterTest : public testsupport::ReportTest {};

TEST_F(ErrorCounterTest, CountsOnlyErrors) {
  ScopedLogErrorCounter counter;
  EXPECT_EQ(counter.Errors(), 0);
  Log::Singleton::Instance() << Log::Info << "i\n";
  Log::Singleton::Instance() << Log::Warning << "w\n";
  Log::Singleton::Instance() << "untyped\n";
  EXPECT_EQ(counter.Errors(), 0);
  Log::Singleton::Instance() << Log::Error << "e\n";
  Log::testing::LogFormatted(Log::Error, "%s\n", "formatted");
  Log::testing::LogFormatted(Log::Warning, "%s\n", "formatted");
  // One streamed and one formatted error make 2; the formatted warning adds nothing.
  EXPECT_EQ(counter.Errors(), 2);
}

TEST_F(ErrorCounterTest, EveryLiveCounterSeesEachErrorInsideItsWindow) {
  Log::Singleton::Instance() << Log::Error << "before\n";
  ScopedLogErrorCounter outer;
  auto inner = std::make_unique<ScopedLogErrorCounter>();
  Log::Singleton::Instance() << Log::Error << "both\n";
  inner.reset();
  Log::Singleton::Instance() << Log::Error << "outer only\n";
  // The outer counter missed "before" and must keep counting after the inner one is gone.
  EXPECT_EQ(outer.Errors(), 2);
}

TEST_F(ErrorCounterTest, TheHookAnswersTrueForEveryMessage) {
  ScopedLogErrorCounter::ErrorCounterLogProc hook;
  EXPECT_EQ(hook.GetMask(), -1);
  EXPECT_STREQ(hook.GetName(), "LogErrorCounterGuard");
  va_list none{};
  for (Log::MsgType type : {Log::Info, Log::Warning, Log::Error, Log::Untyped}) {
    EXPECT_TRUE(hook.OnMessage("", 0, type)) << type;
    EXPECT_TRUE(hook.OnFormattedMessage(type, "", none)) << type;
  }
  // Of the eight calls, only the two with Log::Error count, one through each entry point.
  EXPECT_EQ(hook.count(), 2);
}

}  // namespace
