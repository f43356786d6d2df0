#include "progressbar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kel4;

namespace {

// What gives the bottom row back to the whole screen: the row erased, the region reset,
// the cursor where it was. Made when a run starts, so that a signal handler, which may
// only write(), has it ready.
char release[64];
volatile std::sig_atomic_t releaseLength = 0;

void ReleaseAndEnd(int signal) {
  if (releaseLength > 0 && write(STDERR_FILENO, release, releaseLength) < 0) {
    // Nothing more can be done for the terminal.
  }
  // SA_RESETHAND put the default action back: the signal ends kelcheck as it would have.
  std::raise(signal);
}

// Hands the signals that end a process by default to ReleaseAndEnd; those that
// kelcheck's caller chose to ignore or to catch stay as they are.
void CatchEndingSignals() {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) continue;
    action.sa_handler = ReleaseAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

// Whether standard error is a terminal that moves its cursor, and of what size.
bool Terminal(int* rows, int* columns) {
  const char* const term = std::getenv("TERM");
  if (!isatty(STDERR_FILENO) || term == nullptr || *term == '\0' ||
      std::strcmp(term, "dumb") == 0) {
    return false;
  }
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return false;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return true;
}

}  // namespace

ProgressBar::ProgressBar(iNotifiesProgress& progress) {
  progress.OnStart().Add(MakeCallback(&ProgressBar::Start, this));
  progress.OnProgress().Add(MakeCallback(&ProgressBar::Progress, this));
  progress.OnEnd().Add(MakeCallback(&ProgressBar::End, this));
}

void ProgressBar::Start(int total) {
  total_ = total;
  shown_ = -1;
  int rows = 0;
  int columns = 0;
  if (!Terminal(&rows, &columns)) return;
  // "[", the bar, "] 100%", and the last column left free. Terminals ignore a region of
  // a single row, so the bar needs two rows at least to scroll above it.
  width_ = std::min(40, columns - 8);
  if (rows < 3 || width_ < 10) return;
  rows_ = rows;
  CatchEndingSignals();
  releaseLength =
      std::snprintf(release, sizeof release, "\0337\033[%d;1H\033[2K\033[r\0338", rows_);
  // Down a row and back up (on the bottom row that scrolls the screen and frees the row),
  // then the region above the bottom row; setting it moves the cursor, so it is kept.
  std::fprintf(stderr, "\033D\033[1A\0337\033[1;%dr\0338", rows_ - 1);
  Progress(0);
}

void ProgressBar::Progress(int done) {
  if (rows_ == 0) return;
  const int percent = total_ <= 0 || done >= total_ ? 100 : static_cast<int>(100LL * done / total_);
  if (percent == shown_) return;
  shown_ = percent;
  const int filled = width_ * percent / 100;
  std::fprintf(stderr, "\0337\033[%d;1H\033[2K[%.*s%*s] %3d%%\0338", rows_, filled,
               "########################################", width_ - filled, "", percent);
}

void ProgressBar::End() {
  if (rows_ == 0) return;
  std::fwrite(release, 1, releaseLength, stderr);
  releaseLength = 0;
  rows_ = 0;
}
