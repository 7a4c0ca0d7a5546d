// A one-line progress display on the terminal for long runs: files, bytes,
// speed and the time left. It draws only on a terminal, only once the work
// has taken a moment, and at most a few times a second; otherwise it stays
// silent.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class ProgressBar {
 public:
  // `enabled` false (quiet, or not a terminal) makes every call a no-op.
  ProgressBar(bool enabled, uint64_t totalFiles, uint64_t totalBytes, std::FILE* out = stderr);
  ~ProgressBar();

  void update(uint64_t filesDone, uint64_t bytesDone);
  // Clears the line.
  void finish();

  // The text of the line for these values (no carriage return), `seconds`
  // after the start. Shared with the tests.
  static std::string line(uint64_t filesDone, uint64_t totalFiles, uint64_t bytesDone, uint64_t totalBytes,
                          double seconds, int width);

 private:
  bool enabled_;
  uint64_t totalFiles_, totalBytes_;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_, lastDraw_;
  bool drawn_ = false;
  size_t lastLength_ = 0;
};

// Whether standard error is a terminal.
bool stderrIsTerminal();
// "1.5 MiB", "812 B", ...
std::string humanBytes(uint64_t bytes);
