// A progress bar for the runs of a validation manager, on the terminal that standard
// error shows.
//
// The report comes to the same screen by a way of its own (the log writes it straight
// to standard output), so the bar keeps out of its way: while a run goes, the bar holds
// the bottom row of the screen and the rows above it scroll as a region of their own,
// which the report fills. The bar is drawn with the cursor saved and put back, so the
// report goes on where it stopped. At the end of the run the bar is erased and the whole
// screen scrolls again; a signal that ends kelcheck during a run (Ctrl-C, or SIGPIPE
// when the report's reader went away) does that first.
//
// Stopped by Ctrl-Z (SIGTSTP), kelcheck first gives the row back the same way, so that
// the shell has the whole screen while kelcheck waits; continued (SIGCONT) in the
// foreground, the bar takes the row again. When the terminal is resized (SIGWINCH) it has moved or cut off
// the bar's row, and terminals reset the region: the bar is erased wherever it went
// (all below the cursor, where the report has not written yet), the region is reset,
// and the bar takes the new bottom row. On a terminal that has become too small for it
// there is no bar until the terminal is big enough again, or the run ends.
//
// The bar is drawn only while kelcheck is in the foreground of the terminal: its
// process group is the terminal's foreground one. Put in the background (bg after
// Ctrl-Z), kelcheck draws nothing, so as not to draw over the shell and what runs in
// the foreground; when it finds itself there still holding the row (after a stop it
// could not catch, SIGSTOP), it gives the row back. It looks again each time the
// percentage moves on, and so takes the row again soon after it is in the foreground
// once more (fg, which continues a job that runs without signalling it).
//
// A signal handler may only do what is async-signal-safe, so the handlers write bytes
// made beforehand and set a flag; the one for SIGTSTP then stops kelcheck with the
// signal's default action and, once continued, puts itself back. Taking the row again
// needs the terminal's size, which may have changed while kelcheck was stopped (a
// resize then signals the shell, which has the terminal, and not kelcheck), and a bar
// drawn for it: that is left to the next progress event, which comes with the next
// file or object the run checks, and until then the report scrolls over the whole
// screen. The bar writes with those signals held back, so that no handler writes in
// the middle of its bytes or finds the row half taken or half given back. SIGTSTP and
// SIGWINCH are handled with SA_RESTART, so that a write of the report that one of them
// interrupts goes on. The handlers are set when a run starts, each for a signal whose
// disposition is the default; a signal that kelcheck's caller chose to ignore or to
// catch stays as it is.
//
// There is no bar when standard error is not a terminal, or not kelcheck's controlling
// terminal (which has no foreground kelcheck could tell it is in), when TERM is unset,
// empty or "dumb" (a terminal that may not move its cursor), or when the terminal's
// size is unknown or too small for it: fewer than 18 columns, or fewer than 3 rows
// (terminals ignore a scrolling region of a single row, so two at least must scroll
// above the bar).
#ifndef EXAMPLES_PROGRESSBAR_H_
#define EXAMPLES_PROGRESSBAR_H_

#include "kelvalidation.h"

class ProgressBar {
 public:
  // Draws the runs of progress; it must outlive their events' firing.
  explicit ProgressBar(kel4::iNotifiesProgress& progress);
  // Gives the bottom row back if a run is left without its end (an exception).
  ~ProgressBar() { End(); }

 private:
  void Start(int total);
  void Progress(int done);
  void End();
  // Where kelcheck stands at percent: in the background, the row is given back if it is
  // held; in the foreground the bar takes the row if it does not hold it, or draws
  // percent if it does not show it. Called with the handled signals held back.
  void Look(int percent);
  // Takes the bottom row when the terminal is big enough for the bar, and draws the
  // bar; the row must not be held. Called with the handled signals held back.
  void Take();
  void Draw(int percent);

  int total_ = 0;
  int done_ = 0;
  bool running_ = false;  // a run goes on a terminal that can show the bar
  int rows_ = 0;          // the terminal's rows when the bar last took the bottom one
  int width_ = 0;
  int shown_ = -1;   // the percentage drawn last
  int looked_ = -1;  // the percentage at the last look
  bool background_ = false;  // the last look found kelcheck in the background
};

// The percentage of a run's total that done stands for, rounded down: 0 at most
// before anything is done, 100 once done reaches total, or when the total is none.
// Computed wide, so that any counts of int give it, the largest total included.
inline int ProgressPercent(int done, int total) {
  if (total <= 0 || done >= total) return 100;
  if (done <= 0) return 0;
  return static_cast<int>(100LL * done / total);
}

#endif  // EXAMPLES_PROGRESSBAR_H_
