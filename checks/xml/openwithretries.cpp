/*
 * Retries a failed open a bounded number of times, leaving both the opening and the waiting to
 * callbacks.
 */
#include "checks/xml/openwithretries.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace kel4 {

void* OpenWithRetries(const std::function<void*()>& attempt,
                      const std::function<void(int milliseconds)>& pause) {
  void* handle = attempt();
  if (handle != nullptr) return handle;
  std::srand(static_cast<unsigned>(getpid()));
  for (int retry = 0; retry < kOpenRetries && handle == nullptr; ++retry) {
    // Each pause is 1 to 100 ms, so five retries wait at most 500 ms in total.
    pause(std::rand() % 100 + 1);
    handle = attempt();
  }
  return handle;
}

void PauseMilliseconds(int milliseconds) {
  // nanosleep rejects a nanosecond part of a full second or more, hence the split: 1500 ms becomes
  // 1 s and 500,000,000 ns.
  timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // A signal cuts the sleep short: sleep on for what is left.
  while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
}

}  // namespace kel4
