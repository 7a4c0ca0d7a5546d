/*
 * Draws a one-line progress bar on a stream using carriage returns. Nothing appears before half a
 * second of work, and after that it redraws at most once per interval. Each line is padded to
 * cover the previous one, and finish blanks it. The destructor calls finish, so a drawn line is
 * cleared whenever the bar goes out of scope. The file also gives byte counts in binary units and
 * tells whether stderr is a terminal.
 */
#include "cli/progress_bar.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The bar appears only for work that takes longer than this, and redraws
// no more often than every redraw interval.
const std::chrono::milliseconds kQuietStart(500);
const std::chrono::milliseconds kRedraw(200);
const int kBarWidth = 24;

// Rounds to whole seconds: 125.4 gives "2:05", and 3725 gives "1:02:05".
std::string clock(double seconds) {
  const uint64_t whole = static_cast<uint64_t>(seconds + 0.5);
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof(text), "%llu:%02llu:%02llu", static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned long long>(whole / 60 % 60), static_cast<unsigned long long>(whole % 60));
  else
    std::snprintf(text, sizeof(text), "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                  static_cast<unsigned long long>(whole % 60));
  return text;
}

}  // namespace

bool stderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

std::string humanBytes(uint64_t bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Divides by 1024 up to TiB: 1536 gives "1.5 KiB", while counts below 1024 print exactly.
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    unit++;
  }
  char text[32];
  if (unit == 0)
    std::snprintf(text, sizeof(text), "%llu B", static_cast<unsigned long long>(bytes));
  else
    std::snprintf(text, sizeof(text), "%.1f %s", value, units[unit]);
  return text;
}

std::string ProgressBar::line(uint64_t filesDone, uint64_t totalFiles, uint64_t bytesDone, uint64_t totalBytes,
                              double seconds, int width) {
  // Measured by bytes when a byte total is known, else by files; with nothing to do the bar is
  // full.
  const double fraction = totalBytes == 0 ? (totalFiles == 0 ? 1.0 : double(filesDone) / double(totalFiles))
                                          : double(bytesDone) / double(totalBytes);
  // Rounds to the nearest cell: a fraction of 0.5 gives 0.5 * 24 + 0.5 = 12.5, truncated to 12 of
  // 24 cells.
  const int filled = static_cast<int>(fraction * width + 0.5);
  std::string bar(static_cast<size_t>(width), ' ');
  for (int i = 0; i < filled && i < width; i++) bar[static_cast<size_t>(i)] = '#';
  const double speed = seconds > 0 ? double(bytesDone) / seconds : 0;
  std::string eta = "--:--";
  // The ETA needs a speed and no more bytes done than the total; otherwise it stays "--:--".
  if (speed > 0 && bytesDone > 0 && totalBytes >= bytesDone) eta = clock(double(totalBytes - bytesDone) / speed);
  char text[256];
  std::snprintf(text, sizeof(text), "[%s] %3d%%  %llu/%llu files  %s/%s  %s/s  ETA %s", bar.c_str(),
                static_cast<int>(fraction * 100), static_cast<unsigned long long>(filesDone),
                static_cast<unsigned long long>(totalFiles), humanBytes(bytesDone).c_str(),
                humanBytes(totalBytes).c_str(), humanBytes(static_cast<uint64_t>(speed)).c_str(), eta.c_str());
  return text;
}

ProgressBar::ProgressBar(bool enabled, uint64_t totalFiles, uint64_t totalBytes, std::FILE* out)
    : enabled_(enabled), totalFiles_(totalFiles), totalBytes_(totalBytes), out_(out) {
  start_ = lastDraw_ = std::chrono::steady_clock::now();
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t filesDone, uint64_t bytesDone) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // Before the first draw only the quiet start holds the bar back.
  if (now - start_ < kQuietStart || (drawn_ && now - lastDraw_ < kRedraw)) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string text = line(filesDone, totalFiles_, bytesDone, totalBytes_, seconds, kBarWidth);
  const size_t length = text.size();
  // Spaces cover what a longer previous line left on screen.
  if (length < lastLength_) text.append(lastLength_ - length, ' ');
  std::fprintf(out_, "\r%s", text.c_str());
  std::fflush(out_);
  lastLength_ = length;
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!enabled_ || !drawn_) return;
  // Overwrites the line with spaces and returns to its start, so later output begins on a clean
  // line.
  std::fprintf(out_, "\r%s\r", std::string(lastLength_, ' ').c_str());
  std::fflush(out_);
  drawn_ = false;
}
