#include "progressbar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kel4;

namespace {

// What gives the bottom row back to the whole screen: the row erased, the region reset,
// the cursor where it was. Made when the bar takes the row, so that a signal handler,
// which may only write(), has it ready; its length is 0 while the bar holds no row.
char release[64];
volatile std::sig_atomic_t releaseLength = 0;

// What gives the row back after a resize, which may have moved the row or cut it off:
// all below the cursor erased (the report has written nothing there yet), the region
// reset, the cursor where it was.
const char kReleaseResized[] = "\0337\033[J\033[r\0338";

// Set by a handler that gave the row back or found the terminal resized: the next
// progress event reads the terminal's size again and takes the row if it can.
volatile std::sig_atomic_t retake = 0;

const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};

// Writes bytes to standard error, as a signal handler may.
void WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nothing more can be done for the terminal
    bytes += written;
    length -= written;
  }
}

// Writes bytes that give the row back, if the bar holds it.
void GiveBack(const char* bytes, std::size_t length) {
  if (releaseLength == 0) return;
  WriteAll(bytes, length);
  releaseLength = 0;
}

void ReleaseAndEnd(int signal) {
  GiveBack(release, releaseLength);
  // SA_RESETHAND put the default action back: the signal ends kelcheck as it would have.
  std::raise(signal);
}

void ReleaseAndStop(int) {
  const int saved = errno;
  GiveBack(release, releaseLength);
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  // Stops kelcheck until SIGCONT (where its process group is orphaned, the kernel drops
  // the signal instead, and kelcheck goes on).
  std::raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  retake = 1;
  errno = saved;
}

void ReleaseResized(int) {
  const int saved = errno;
  GiveBack(kReleaseResized, sizeof kReleaseResized - 1);
  retake = 1;
  errno = saved;
}

// The signals that the bar handles.
sigset_t Handled() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kEndingSignals) sigaddset(&signals, signal);
  sigaddset(&signals, SIGTSTP);
  sigaddset(&signals, SIGWINCH);
  return signals;
}

// Holds the handled signals back for its scope.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t handled = Handled();
    sigprocmask(SIG_BLOCK, &handled, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Hands signal to handler if its disposition is the default; no handler of the bar
// runs within another.
void Catch(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return;
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = Handled();
  sigaction(signal, &action, nullptr);
}

void CatchSignals() {
  for (const int signal : kEndingSignals) Catch(signal, ReleaseAndEnd, SA_RESETHAND);
  Catch(SIGTSTP, ReleaseAndStop, SA_RESTART);
  Catch(SIGWINCH, ReleaseResized, SA_RESTART);
}

// Whether kelcheck's process group is the foreground one of the terminal that standard
// error shows, which a job in the background is not, nor a process of which the
// terminal is not the controlling one (tcgetpgrp then fails).
bool Foreground() {
  const pid_t group = tcgetpgrp(STDERR_FILENO);
  return group != -1 && group == getpgrp();
}

// Whether standard error is a terminal that moves its cursor.
bool CursorTerminal() {
  const char* const term = std::getenv("TERM");
  return isatty(STDERR_FILENO) && term != nullptr && *term != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

}  // namespace

ProgressBar::ProgressBar(iNotifiesProgress& progress) {
  progress.OnStart().Add(MakeCallback(&ProgressBar::Start, this));
  progress.OnProgress().Add(MakeCallback(&ProgressBar::Progress, this));
  progress.OnEnd().Add(MakeCallback(&ProgressBar::End, this));
}

void ProgressBar::Start(int total) {
  End();
  total_ = total;
  done_ = 0;
  if (!CursorTerminal()) return;
  running_ = true;
  CatchSignals();
  const SignalsHeld held;
  Look(ProgressPercent(done_, total_));
}

void ProgressBar::Progress(int done) {
  done_ = done;
  if (!running_) return;
  const int percent = ProgressPercent(done, total_);
  // Nothing to do until the percentage moves on or a handler asks for a look; a bar
  // left out of a terminal too small for it waits for a resize.
  if (retake == 0 && (percent == looked_ || (releaseLength == 0 && !background_))) return;
  const SignalsHeld held;
  Look(percent);
}

void ProgressBar::End() {
  if (!running_) return;
  const SignalsHeld held;
  GiveBack(release, releaseLength);
  running_ = false;
  background_ = false;
  shown_ = -1;
  looked_ = -1;
}

void ProgressBar::Look(int percent) {
  retake = 0;
  looked_ = percent;
  background_ = !Foreground();
  if (background_) {
    GiveBack(release, releaseLength);
  } else if (releaseLength == 0) {
    Take();
  } else if (percent != shown_) {
    Draw(percent);
  }
}

void ProgressBar::Take() {
  shown_ = -1;
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return;
  // "[", the bar, "] 100%", and the last column left free. Terminals ignore a region of
  // a single row, so the bar needs two rows at least to scroll above it.
  width_ = std::min(40, size.ws_col - 8);
  if (size.ws_row < 3 || width_ < 10) return;
  rows_ = size.ws_row;
  // Down a row and back up (on the bottom row that scrolls the screen and frees the row),
  // then the region above the bottom row; setting it moves the cursor, so it is kept.
  char take[64];
  const int length =
      std::snprintf(take, sizeof take, "\033D\033[1A\0337\033[1;%dr\0338", rows_ - 1);
  WriteAll(take, length);
  releaseLength =
      std::snprintf(release, sizeof release, "\0337\033[%d;1H\033[2K\033[r\0338", rows_);
  Draw(ProgressPercent(done_, total_));
}

void ProgressBar::Draw(int percent) {
  shown_ = percent;
  const int filled = width_ * percent / 100;
  char bar[128];
  const int length =
      std::snprintf(bar, sizeof bar, "\0337\033[%d;1H\033[2K[%.*s%*s] %3d%%\0338", rows_, filled,
                    "########################################", width_ - filled, "", percent);
  WriteAll(bar, length);
}
