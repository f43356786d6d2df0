/*
 * Exceptions carry one text, fixed at construction, and a counter shared by every guard tells
 * whether error reporting is off.
 */
#include "kel/exbase.h"

#include <cstdio>
#include <utility>

namespace kel4 {
namespace {
// A count, not a flag, so that guards nest: two give 2, and ending one leaves 1, still disabled.
int disabled_reporting = 0;
}

ExBase::ExBase(std::string text) : text_(std::move(text)) {}
ExBase::~ExBase() = default;
std::string ExBase::ToString() const { return text_; }

ExBase::NullPtr::NullPtr(const std::string& function, const std::string& file, int line)
    : ExBase(file + "(" + std::to_string(line) + "): null pointer in " + function) {}
ExBase::NullPtr::~NullPtr() = default;

void PrintDebugString(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

DisableErrorReportingGuard::DisableErrorReportingGuard() { ++disabled_reporting; }
DisableErrorReportingGuard::~DisableErrorReportingGuard() { --disabled_reporting; }
bool DisableErrorReportingGuard::IsErrorReportingDisabled() { return disabled_reporting > 0; }

}  // namespace kel4
