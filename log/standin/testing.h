// Test controls of the in-process logging library: capture of what was logged, the
// output switch, and delivery of a formatted message. For tests only.
#ifndef LOG_STANDIN_TESTING_H_
#define LOG_STANDIN_TESTING_H_

#include <cstdio>
#include <string>
#include <vector>

#include "log/logmanager.h"

namespace Log {
namespace testing {

// Where delivered text goes: standard output by default; null writes nowhere.
LOG_API void SetOutput(std::FILE* output);

// Delivers a printf-style message of the given type to every hook through
// LogProc::OnFormattedMessage, and writes its text like any other message.
LOG_API void LogFormatted(MsgType type, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

struct Message {
  MsgType type;
  std::string text;
};

// Records every message delivered while it lives, in order, with its type.
class Capture : public LogProc {
 public:
  Capture() { Singleton::Instance().AddLogProc(this); }
  ~Capture() { Singleton::Instance().RemoveLogProc(this); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Message>& Messages() const { return messages_; }
  // The text of every message, joined, as the report reads.
  std::string Text() const {
    std::string all;
    for (const Message& m : messages_) all += m.text;
    return all;
  }
  void Clear() { messages_.clear(); }

  int GetMask() override { return -1; }
  const char* GetName() override { return "TestCapture"; }
  bool OnMessage(const char* text, std::size_t length, const MsgType& type) override {
    messages_.push_back({type, std::string(text, length)});
    return true;
  }
  bool OnFormattedMessage(const MsgType& type, const char* format, va_list args) override {
    va_list copy;
    va_copy(copy, args);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    messages_.push_back({type, buffer});
    return true;
  }

 private:
  std::vector<Message> messages_;
};

}  // namespace testing
}  // namespace Log

#endif  // LOG_STANDIN_TESTING_H_
