// The main window's log lines and progress position on their way to the
// window. Handing every line to the rich edit pane as it comes costs several
// window messages per extracted file, and each placement of the caret at the
// end walks the pane's whole text, so an installer of many small files spent
// most of its time, and time growing with the square of the file count, in
// the window. The lines wait here instead and reach the window in batches:
// one insertion for each run of normal lines, each error line on its own
// (it has a character format of its own), so that the pane ends up with the
// same text in the same formats as line by line.
//
// A batch is due at most every 50 ms, and never sooner after the last one
// than four times what handing that one over took: however long the log
// grows, the window's share of the run stays under a fifth of it.
#pragma once

#include "common/dyn_array.h"
#include "common/types.h"

class LogBatch {
 public:
  // The shortest time between two batches, in milliseconds.
  static const uint32_t kMinimumInterval = 50;
  // The pause after a batch, as a multiple of the time it took.
  static const uint32_t kCostFactor = 4;

  LogBatch();

  // Queues a line (a null text counts as empty).
  void addLine(const char* text, bool isError);
  // Remembers the progress bar position to show next (0 to 100).
  void setProgress(int percent);

  // Something waits for the window: lines, or a position the bar does not
  // show yet.
  bool pending() const { return runs_.size() > 0 || progress_ != shownProgress_; }
  // True when a batch is pending and enough time has passed since the last
  // one (`now` in milliseconds of a wrapping tick count).
  bool due(uint32_t now) const;

  // The queued runs, oldest first. A normal run holds one or more lines,
  // each with its "\r\n"; an error run holds one line without it.
  int runCount() const { return runs_.size(); }
  const char* runText(int index) const { return text_.data() + runs_[index].start; }
  bool runIsError(int index) const { return runs_[index].error; }
  // The position for the bar, and whether the bar shows another one.
  int progress() const { return progress_; }
  bool progressChanged() const { return progress_ != shownProgress_; }

  // The window has taken everything: the batch started at `start` and
  // ended at `end` (same clock as `due`).
  void handedOver(uint32_t start, uint32_t end);
  // Forgets the queued lines and the positions (a new window, or none).
  void reset();

 private:
  struct Run {
    int start;
    bool error;
  };

  DynArray<char> text_;  // the runs, each ending with a zero byte
  DynArray<Run> runs_;
  int progress_;
  int shownProgress_;
  uint32_t lastEnd_;
  uint32_t pause_;
  bool handedOverOnce_;
};
