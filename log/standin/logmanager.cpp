// The in-process logging library: one manager, messages framed by their statements,
// text written verbatim to the output, and hooks called with each message's type.
#include "log/logmanager.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "log/standin/testing.h"

namespace Log {
namespace {

class Manager;

// One open message. It is delivered when the statement's last link lets go of it.
class Message final : public IStreamOperator, public std::enable_shared_from_this<Message> {
 public:
  Message(Manager& manager, MsgType type) : manager_(manager), type_(type) {}
  ~Message();

  std::shared_ptr<IStreamOperator> Write(const std::string& text) override {
    text_ += text;
    return shared_from_this();
  }

 private:
  Manager& manager_;
  MsgType type_;
  std::string text_;
};

class Manager final : public ILogManager {
 public:
  std::shared_ptr<IStreamOperator> Open(MsgType type) {
    return std::make_shared<Message>(*this, type);
  }

  std::shared_ptr<IStreamOperator> Write(const std::string& text) override {
    return Open(Untyped)->Write(text);
  }

  void AddLogProc(LogProc* hook) override { hooks_.push_back(hook); }

  void RemoveLogProc(LogProc* hook) override {
    auto found = std::find(hooks_.rbegin(), hooks_.rend(), hook);
    if (found != hooks_.rend()) hooks_.erase(std::next(found).base());
  }

  void Deliver(MsgType type, const std::string& text) {
    WriteOut(text);
    // A hook may remove itself or others, and delete them, while it is called: walk a
    // copy, and touch no hook that is no longer registered.
    const std::vector<LogProc*> hooks = hooks_;
    for (LogProc* hook : hooks) {
      if (IsRegistered(hook) && Selects(*hook, type))
        hook->OnMessage(text.data(), text.size(), type);
    }
  }

  void DeliverFormatted(MsgType type, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    WriteOut(buffer);
    const std::vector<LogProc*> hooks = hooks_;
    for (LogProc* hook : hooks) {
      if (!IsRegistered(hook) || !Selects(*hook, type)) continue;
      va_list each;
      va_copy(each, args);
      hook->OnFormattedMessage(type, format, each);
      va_end(each);
    }
  }

  void SetOutput(std::FILE* output) { output_ = output; }

 private:
  static bool Selects(LogProc& hook, MsgType type) {
    return (static_cast<unsigned>(hook.GetMask()) & (1u << type)) != 0;
  }
  bool IsRegistered(LogProc* hook) const {
    return std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end();
  }
  void WriteOut(const std::string& text) {
    if (output_ == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), output_);
    std::fflush(output_);
  }

  std::vector<LogProc*> hooks_;
  std::FILE* output_ = stdout;
};

Manager& TheManager() {
  // Never destroyed: messages may still be logged while the process shuts down.
  static Manager* const manager = new Manager;
  return *manager;
}

Message::~Message() {
  try {
    manager_.Deliver(type_, text_);
  } catch (...) {
    // A message that cannot be delivered is lost; a destructor must not throw.
  }
}

}  // namespace

std::shared_ptr<IStreamOperator> IStreamOperator::operator<<(const MsgType& type) {
  return TheManager().Open(type);
}

std::shared_ptr<IStreamOperator> operator<<(const std::shared_ptr<IStreamOperator>& link,
                                            std::ostream& (*manipulator)(std::ostream&)) {
  std::ostringstream text;
  manipulator(text);
  return link->Write(text.str());
}

ILogManager& Singleton::Instance() { return TheManager(); }

namespace testing {

void SetOutput(std::FILE* output) { TheManager().SetOutput(output); }

void LogFormatted(MsgType type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TheManager().DeliverFormatted(type, format, args);
  va_end(args);
}

}  // namespace testing
}  // namespace Log
