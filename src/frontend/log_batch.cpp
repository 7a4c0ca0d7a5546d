#include "frontend/log_batch.h"

#include "common/strings.h"

LogBatch::LogBatch()
    : progress_(0), shownProgress_(0), lastEnd_(0), pause_(kMinimumInterval), handedOverOnce_(false) {}

void LogBatch::addLine(const char* text, bool isError) {
  if (text == nullptr) text = "";
  const int length = textLength(text);
  const bool joins = !isError && runs_.size() > 0 && !runs_[runs_.size() - 1].error;
  if (joins) {
    text_.resize(text_.size() - 1);  // the run's zero byte moves to its new end
  } else {
    Run run;
    run.start = text_.size();
    run.error = isError;
    runs_.push(run);
  }
  text_.append(text, length);
  if (!isError) text_.append("\r\n", 2);
  text_.push(0);
}

void LogBatch::setProgress(int percent) { progress_ = percent; }

bool LogBatch::due(uint32_t now) const {
  if (!pending()) return false;
  if (!handedOverOnce_) return true;
  return now - lastEnd_ >= pause_;
}

void LogBatch::handedOver(uint32_t start, uint32_t end) {
  text_.resize(0);
  runs_.resize(0);
  shownProgress_ = progress_;
  const uint32_t cost = end - start;
  // A clock that went back, or a batch longer than any run: the cost counts
  // as the longest pause that still keeps the window alive.
  const uint32_t longest = 10000;
  pause_ = cost > longest / kCostFactor ? longest : cost * kCostFactor;
  if (pause_ < kMinimumInterval) pause_ = kMinimumInterval;
  lastEnd_ = end;
  handedOverOnce_ = true;
}

void LogBatch::reset() {
  text_.reset();
  runs_.reset();
  progress_ = shownProgress_ = 0;
  lastEnd_ = 0;
  pause_ = kMinimumInterval;
  handedOverOnce_ = false;
}
