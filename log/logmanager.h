// Interface of the logging library.
//
// Every report line is one log statement: a chain of insertions that starts on the
// log manager, Log::Singleton::Instance(), may carry a MsgType at its head, and then
// inserts values:
//
//   Log::Singleton::Instance() << Log::Error << "File " << path << " failed\n";
//
// Each insertion returns a link (a shared pointer to the statement's stream object).
// The statement is one message: it ends, and is delivered, when the last link that
// its insertions returned is released. Delivery writes the text to the library's
// output and hands the message, with its type, to every registered LogProc hook.
//
// The manager lives for the whole process. Nothing here is synchronised: log from
// one thread at a time.
#ifndef LOG_LOGMANAGER_H_
#define LOG_LOGMANAGER_H_

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "log/logapi.h"

namespace Log {

// Type of a message, given at the head of a statement. A statement opened without a
// type reaches hooks as Untyped.
enum MsgType : int { Info = 0, Warning = 1, Error = 2, Untyped = 3 };

// A stream object: the log manager, or one open message.
class LOG_API IStreamOperator {
 public:
  // Opens a message of the given type. Called on the manager only. Never returns an
  // empty pointer; the returned object takes the statement's text.
  std::shared_ptr<IStreamOperator> operator<<(const MsgType& type);

  // Formats one value as text and writes it (see log/logstatement.h).
  template <class T>
  std::shared_ptr<IStreamOperator> operator<<(const T& value);

  // Appends text to the current message (on the manager: opens an untyped message
  // with it). Returns the non-empty link for the next piece of the statement.
  virtual std::shared_ptr<IStreamOperator> Write(const std::string& text) = 0;

 protected:
  ~IStreamOperator() = default;
};

// Stream manipulator insertion. Only std::endl is used: it ends the line.
LOG_API std::shared_ptr<IStreamOperator> operator<<(const std::shared_ptr<IStreamOperator>& link,
                                                    std::ostream& (*manipulator)(std::ostream&));

// A hook that sees every message the manager delivers while it is registered. The
// caller owns the hook.
class LogProc {
 public:
  // Bits of the message types this hook receives: bit (1 << type); -1 receives all.
  virtual int GetMask() = 0;
  // A name for diagnostics.
  virtual const char* GetName() = 0;
  // A delivered message: its text (length bytes, not terminated) and its type.
  virtual bool OnMessage(const char* text, std::size_t length, const MsgType& type) = 0;
  // A message given as a printf format with its arguments.
  virtual bool OnFormattedMessage(const MsgType& type, const char* format, va_list args) = 0;

 protected:
  ~LogProc() = default;
};

// The log manager. It is itself a stream object: untyped statements start on it.
class LOG_API ILogManager : public IStreamOperator {
 public:
  // Registers a hook; from now on it receives every message its mask selects.
  virtual void AddLogProc(LogProc* hook) = 0;
  // Removes a hook; from now on it receives nothing.
  virtual void RemoveLogProc(LogProc* hook) = 0;

 protected:
  ~ILogManager() = default;
};

class LOG_API Singleton {
 public:
  // The one log manager of the process; the same object on every call.
  static ILogManager& Instance();
};

}  // namespace Log

#include "log/logstatement.h"

#endif  // LOG_LOGMANAGER_H_
