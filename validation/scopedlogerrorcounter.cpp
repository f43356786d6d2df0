/*
 * Feeds both message callbacks of a log hook into one count, which Errors reads back while the
 * hook stays registered.
 */
#include "validation/scopedlogerrorcounter.h"

namespace kel4 {

ScopedLogErrorCounter::ScopedLogErrorCounter() : hook_(new ErrorCounterLogProc) {
  Log::Singleton::Instance().AddLogProc(hook_);
}

ScopedLogErrorCounter::~ScopedLogErrorCounter() {
  // Removed before it is freed, since the log manager would otherwise keep a pointer to a deleted
  // hook.
  Log::Singleton::Instance().RemoveLogProc(hook_);
  delete hook_;
}

int ScopedLogErrorCounter::Errors() const { return hook_->count(); }

// All bits are set, so the mask shuts out no message type and Count does the choosing.
int ScopedLogErrorCounter::ErrorCounterLogProc::GetMask() { return -1; }

const char* ScopedLogErrorCounter::ErrorCounterLogProc::GetName() { return "LogErrorCounterGuard"; }

bool ScopedLogErrorCounter::ErrorCounterLogProc::OnMessage(const char*, std::size_t,
                                                           const Log::MsgType& type) {
  Count(type);
  return true;
}

bool ScopedLogErrorCounter::ErrorCounterLogProc::OnFormattedMessage(const Log::MsgType& type,
                                                                    const char*, va_list) {
  Count(type);
  return true;
}

void ScopedLogErrorCounter::ErrorCounterLogProc::Count(const Log::MsgType& type) {
  if (type == Log::Error) ++count_;
}

}  // namespace kel4
