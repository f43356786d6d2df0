// ScopedLogErrorCounter counts the log messages of type Error that the logging
// library delivers while the counter lives.
//
// The constructor registers a hook of the counter's own with the log manager and the
// destructor removes (and frees) it, so the counting window is the counter's
// lifetime. Any number of counters may live at once; each counts every error on its
// own. A counter is neither copied nor assigned. Use it on the thread that logs.
#ifndef VALIDATION_SCOPEDLOGERRORCOUNTER_H_
#define VALIDATION_SCOPEDLOGERRORCOUNTER_H_

#include <cstdarg>
#include <cstddef>

#include "log/logmanager.h"
#include "validation/export.h"

namespace kel4 {

class KELVALIDATION_API ScopedLogErrorCounter {
 public:
  ScopedLogErrorCounter();
  ~ScopedLogErrorCounter();
  ScopedLogErrorCounter(const ScopedLogErrorCounter&) = delete;
  ScopedLogErrorCounter& operator=(const ScopedLogErrorCounter&) = delete;

  // The number of Error messages seen so far.
  int Errors() const;

  // The hook: counts every message whose type is Log::Error.
  class ErrorCounterLogProc final : public Log::LogProc {
   public:
    int GetMask() override;
    const char* GetName() override;
    bool OnMessage(const char* text, std::size_t length, const Log::MsgType& type) override;
    bool OnFormattedMessage(const Log::MsgType& type, const char* format, va_list args) override;

    int count() const { return count_; }

   private:
    void Count(const Log::MsgType& type);

    int count_ = 0;
  };

 private:
  ErrorCounterLogProc* hook_;
};

}  // namespace kel4

#endif  // VALIDATION_SCOPEDLOGERRORCOUNTER_H_
