/*
 * Ties one library initialisation and its matching termination to a guard's lifetime.
 */
#include "checks/xml/xmlplatformguard.h"

#include <xercesc/util/PlatformUtils.hpp>

#include "checks/xml/retryingfilemgr.h"

namespace kel4 {
namespace {

void InitializeWithDefaults() { xercesc::XMLPlatformUtils::Initialize(); }

}  // namespace

XMLPlatformGuard::XMLPlatformGuard() : XMLPlatformGuard(&InitializeWithDefaults) {}

XMLPlatformGuard::XMLPlatformGuard(void (*initialize)()) : initialized_(true) {
  try {
    initialize();
    // Runs after initialize, which creates the manager to wrap.
    RetryingFileMgr::InstallIfAbsent();
  } catch (...) {
    // Swallowing the exception completes construction, so the destructor still runs and Terminate
    // matches the failed attempt.
    initialized_ = false;
  }
}

XMLPlatformGuard::~XMLPlatformGuard() { xercesc::XMLPlatformUtils::Terminate(); }

bool XMLPlatformGuard::Initialized() const { return initialized_; }

}  // namespace kel4
