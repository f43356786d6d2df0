// The retried open of a file: an open that fails is attempted again after short
// random pauses, so that a file held for a moment by another process, or written
// just as it is needed, is still read.
//
// The XML library's file manager opens every file by name through this loop (see
// retryingfilemgr.h). It runs on the calling thread and blocks it during the pauses;
// it uses the C library's rand and srand without a lock.
#ifndef CHECKS_XML_OPENWITHRETRIES_H_
#define CHECKS_XML_OPENWITHRETRIES_H_

#include <functional>

#include "validation/export.h"

namespace kel4 {

// Attempts after a failed first one.
constexpr int kOpenRetries = 5;

// Opens with attempt, which gives an open file's handle or null. When the first
// attempt gives a handle, returns it and does nothing else. Otherwise seeds the C
// library's generator with the process id and, up to kOpenRetries times, calls pause
// with (rand() % 100) + 1 milliseconds and attempts again, stopping at the first
// handle. Returns that handle, or null when every attempt failed. Since the seed is
// set anew by each open whose first attempt fails, every such open of a process
// waits the same pauses.
KELVALIDATION_API void* OpenWithRetries(const std::function<void*()>& attempt,
                                        const std::function<void(int milliseconds)>& pause);

// Blocks the calling thread for milliseconds.
void PauseMilliseconds(int milliseconds);

}  // namespace kel4

#endif  // CHECKS_XML_OPENWITHRETRIES_H_
