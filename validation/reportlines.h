// The fixed lines of the validation report.
#ifndef VALIDATION_REPORTLINES_H_
#define VALIDATION_REPORTLINES_H_

#include "log/logmanager.h"

namespace kel4 {
namespace report {

constexpr const char kPreMountBanner[] =
    "==============  KEL Validation Report: Pre-Mount  ===============";
constexpr const char kPostMountBanner[] =
    "==============  KEL Validation Report: Post-Mount  ==============";
constexpr const char kUnMountBanner[] =
    "===============  KEL Validation Report: Un-Mount  ===============";
constexpr const char kMountBanner[] =
    "==============  KEL Validation Report: Mount  ===================\n";
constexpr const char kOk[] = "---------------------          OK!          ---------------------\n";
constexpr const char kFailed[] =
    "---------------------        FAILED!        ---------------------\n";

// The verdict lines of runs and of the mount report, each followed by an empty line.
// FAILED is an Error.
inline void WriteOk() { Log::Singleton::Instance() << kOk << "\n"; }
inline void WriteFailed() { Log::Singleton::Instance() << Log::Error << kFailed << "\n"; }

}  // namespace report
}  // namespace kel4

#endif  // VALIDATION_REPORTLINES_H_
