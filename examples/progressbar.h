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
// There is no bar when standard error is not a terminal, when TERM is unset or "dumb"
// (a terminal that may not move its cursor), or when the terminal's size is unknown or
// too small for it: fewer than 18 columns, or fewer than 3 rows (terminals ignore a
// scrolling region of a single row, so two at least must scroll above the bar).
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

  int total_ = 0;
  int rows_ = 0;  // the terminal's rows while the bar holds the bottom one, else 0
  int width_ = 0;
  int shown_ = -1;  // the percentage drawn last
};

#endif  // EXAMPLES_PROGRESSBAR_H_
