// Exceptions of the data-model library and its debug-report switch.
//
// Library failures are thrown as ExBase (by value). A null interface pointer met
// through KELPtr is ExBase::NullPtr; before throwing it, KELPtr prints its text with
// PrintDebugString unless a DisableErrorReportingGuard is alive.
#ifndef KEL_EXBASE_H_
#define KEL_EXBASE_H_

#include <string>

#include "kel/kelapi.h"

namespace kel4 {

class KEL4_API ExBase {
 public:
  explicit ExBase(std::string text);
  virtual ~ExBase();
  // The exception's text, for reports.
  virtual std::string ToString() const;

  class NullPtr;

 protected:
  std::string text_;
};

// A null interface pointer was used. Its text names where: "<file>(<line>): null
// pointer in <function>".
class KEL4_API ExBase::NullPtr : public ExBase {
 public:
  NullPtr(const std::string& function, const std::string& file, int line);
  ~NullPtr() override;
};

// Writes one line of diagnostic text to standard error.
KEL4_API void PrintDebugString(const std::string& text);

// While one of these lives, null-pointer reports are not printed (they are still thrown).
// Guards nest.
class KEL4_API DisableErrorReportingGuard {
 public:
  DisableErrorReportingGuard();
  ~DisableErrorReportingGuard();
  DisableErrorReportingGuard(const DisableErrorReportingGuard&) = delete;
  DisableErrorReportingGuard& operator=(const DisableErrorReportingGuard&) = delete;

  static bool IsErrorReportingDisabled();
};

}  // namespace kel4

#endif  // KEL_EXBASE_H_
