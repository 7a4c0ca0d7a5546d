// Wall-clock timing for the benchmark: the best of several runs, because
// the machine is shared and only the fastest run shows what the code can do.
#pragma once

#include <chrono>

struct BenchSettings {
  int minRuns = 5;
  double minSeconds = 1.0;  // keep repeating until this much time was spent
  int maxRuns = 200;
};

// Runs `work` at least settings.minRuns times (and until minSeconds have
// passed, at most maxRuns) and returns the fastest run in seconds.
template <typename Work>
double bestSeconds(const BenchSettings& settings, Work work) {
  using Clock = std::chrono::steady_clock;
  double best = 1e30;
  double total = 0;
  for (int run = 0; run < settings.maxRuns; run++) {
    const auto start = Clock::now();
    work();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds < best) best = seconds;
    total += seconds;
    if (run + 1 >= settings.minRuns && total >= settings.minSeconds) break;
  }
  return best;
}

inline double megabytesPerSecond(double bytes, double seconds) { return bytes / seconds / 1e6; }
