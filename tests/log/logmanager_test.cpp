// The logging library and the log-statement templates.
#include "log/logmanager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

#include "log/standin/testing.h"

namespace {

using Log::testing::Capture;

// The values of one statement are joined and delivered as a single message. A type streamed in
// anywhere applies to that whole message, one without a type arrives as Untyped, and std::endl
// adds just a newline.
TEST(LogStatement, OneStatementIsOneMessage) {
  Capture capture;
  Log::Singleton::Instance() << "a" << 1 << "b\n";
  Log::Singleton::Instance() << Log::Error << "c" << std::endl;
  // This has to be an ASSERT: with fewer messages, the indexing below would read past the end.
  ASSERT_EQ(capture.Messages().size(), 2u);
  EXPECT_EQ(capture.Messages()[0].text, "a1b\n");
  EXPECT_EQ(capture.Messages()[0].type, Log::Untyped);
  EXPECT_EQ(capture.Messages()[1].text, "c\n");
  EXPECT_EQ(capture.Messages()[1].type, Log::Error);
}

TEST(LogStatement, ValuesFormatAsTheyShould) {
  Capture capture;
  const std::string empty;
  const char* const emptyC = "";
  Log::Singleton::Instance() << -1;
  Log::Singleton::Instance() << 0;
  Log::Singleton::Instance() << std::size_t{0};
  Log::Singleton::Instance() << std::numeric_limits<std::size_t>::max();
  Log::Singleton::Instance() << empty;
  Log::Singleton::Instance() << emptyC;
  Log::Singleton::Instance() << 2.5;
  // In the order of the statements above. The fourth value is 2^64 - 1, so the test expects a
  // 64-bit std::size_t; 2.5 comes out with six decimals, not as the shorter "2.5" of a default
  // std::ostream. The two empty strings still count as messages, which makes seven.
  const char* expected[] = {"-1", "0", "0", "18446744073709551615", "", "", "2.500000"};
  ASSERT_EQ(capture.Messages().size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(capture.Messages()[i].text, expected[i]) << i;
}

// Records every Write, to see how a statement reaches the library.
class RecordingStream : public Log::IStreamOperator,
                        public std::enable_shared_from_this<RecordingStream> {
 public:
  std::shared_ptr<Log::IStreamOperator> Write(const std::string& text) override {
    writes.push_back(text);
    // Handing back the same object keeps the rest of the chain on this recorder. It works only
    // while a shared_ptr owns the recorder; otherwise shared_from_this() throws std::bad_weak_ptr.
    return shared_from_this();
  }
  std::vector<std::string> writes;
};

TEST(LogStatement, EachValueIsOneWriteFromFreshDefaults) {
  auto stream = std::make_shared<RecordingStream>();
  std::shared_ptr<Log::IStreamOperator> link = stream;
  link << std::string() << 255 << 1.0 << "";
  // Each value starts from a fresh stream: no setting of one value reaches the next.
  EXPECT_EQ(stream->writes, (std::vector<std::string>{"", "255", "1.000000", ""}));
}

TEST(LogManager, RemovedHookReceivesNothing) {
  Capture removed;
  Capture kept;
  Log::Singleton::Instance() << "one\n";
  Log::Singleton::Instance().RemoveLogProc(&removed);
  Log::Singleton::Instance() << "two\n";
  EXPECT_EQ(removed.Text(), "one\n");
  EXPECT_EQ(kept.Text(), "one\ntwo\n");
}

// A hook that counts how often the manager touches it once it has been removed.
class Watched final : public Capture {
 public:
  // The counter lives outside the hook, so it can still be read once the hook is deleted; it must
  // outlive the hook.
  explicit Watched(int* touchedAfterRemoval) : touched_(touchedAfterRemoval) {}
  void Removed() { removed_ = true; }
  int GetMask() override {
    Touch();
    // All bits set: the hook asks for every type, so no message passes it by because of its mask.
    return -1;
  }
  bool OnMessage(const char* text, std::size_t length, const Log::MsgType& type) override {
    Touch();
    return Capture::OnMessage(text, length, type);
  }
  bool OnFormattedMessage(const Log::MsgType& type, const char* format, va_list args) override {
    Touch();
    return Capture::OnFormattedMessage(type, format, args);
  }

 private:
  void Touch() { *touched_ += removed_ ? 1 : 0; }
  int* touched_;
  bool removed_ = false;
};

// Removes another hook, and deletes it when it owns it, from inside a delivery.
class Remover : public Capture {
 public:
  Remover(Watched* target, bool deletes) : target_(target), deletes_(deletes) {}
  bool OnMessage(const char* text, std::size_t length, const Log::MsgType& type) override {
    // Removal comes before recording, while the manager is still in the middle of delivering this
    // message.
    RemoveTarget();
    return Capture::OnMessage(text, length, type);
  }
  bool OnFormattedMessage(const Log::MsgType& type, const char* format, va_list args) override {
    RemoveTarget();
    return Capture::OnFormattedMessage(type, format, args);
  }

 private:
  void RemoveTarget() {
    // Only the first delivery removes the target; later ones find null, so nothing is removed or
    // deleted twice.
    if (target_ == nullptr) return;
    Log::Singleton::Instance().RemoveLogProc(target_);
    // Marked after RemoveLogProc, so that calls made during the removal itself are not counted,
    // and before the delete, since it writes to the object.
    target_->Removed();
    if (deletes_) delete target_;
    target_ = nullptr;
  }

  Watched* target_;
  bool deletes_;
};

// Plain and formatted deliveries alike.
TEST(LogManager, AHookRemovedDuringADeliveryIsNeverTouchedAgain) {
  for (const bool formatted : {false, true}) {
    for (const bool deletes : {false, true}) {
      SCOPED_TRACE(std::string(formatted ? "formatted" : "plain") + (deletes ? ", deleted" : ""));
      int touched = 0;
      auto* watched = new Watched(&touched);
      Remover remover(watched, deletes);
      // The watched hook registers itself when constructed, which has to happen first because the
      // remover needs its pointer. Removing and adding it again puts it behind the remover;
      // otherwise it would receive the message before its removal and its text would not be empty.
      Log::Singleton::Instance().RemoveLogProc(watched);
      Log::Singleton::Instance().AddLogProc(watched);  // called after the remover
      if (formatted) {
        Log::testing::LogFormatted(Log::Error, "while it is %s\n", "removed");
      } else {
        Log::Singleton::Instance() << Log::Error << "while it is removed\n";
      }
      // A second delivery shows that the removed hook stays out of later messages too.
      Log::Singleton::Instance() << "after\n";
      EXPECT_EQ(remover.Text(), "while it is removed\nafter\n");
      if (deletes) continue;  // it is gone; under ASan a touch shows as use after free
      EXPECT_EQ(touched, 0);
      EXPECT_EQ(watched->Text(), "");
      delete watched;
    }
  }
}

TEST(LogManager, HookMaskSelectsTypes) {
  struct ErrorsOnly : Capture {
    // A type's bit is 1 shifted by its value, so the warning and the untyped message are both
    // filtered out here.
    int GetMask() override { return 1 << Log::Error; }
  } errors;
  Log::Singleton::Instance() << Log::Warning << "w\n";
  Log::Singleton::Instance() << "u\n";
  Log::Singleton::Instance() << Log::Error << "e\n";
  ASSERT_EQ(errors.Messages().size(), 1u);
  EXPECT_EQ(errors.Messages()[0].text, "e\n");
}

TEST(LogManager, FormattedMessagesReachHooksWithTheirType) {
  Capture capture;
  Log::testing::LogFormatted(Log::Warning, "%d items\n", 3);
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(capture.Messages()[0].type, Log::Warning);
  // The arguments are already expanded in the recorded text: "%d items\n" with 3 gives "3
  // items\n".
  EXPECT_EQ(capture.Messages()[0].text, "3 items\n");
}

TEST(LogManager, TextGoesVerbatimToTheOutput) {
  ::testing::internal::CaptureStdout();
  Log::Singleton::Instance() << Log::Error << "x" << 7 << std::endl;
  Log::Singleton::Instance() << "\tplain\n";
  // The type leaves no prefix or other mark in the output, and an error goes to stdout just as
  // untyped text does.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "x7\n\tplain\n");
}

}  // namespace
