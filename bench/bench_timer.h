// Wall-clock timing for the benchmark: the best of several runs, because
// the machine is shared and only the fastest run shows what the code can do.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>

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

// Times several contenders in turns (one run of each per round), so that
// load from other processes falls on all of them alike; the best run of each
// lands in `best`. Same stopping rule as bestSeconds, counted in rounds.
template <typename Work>
void bestSecondsInTurns(const BenchSettings& settings, std::initializer_list<Work*> contenders, double* best) {
  using Clock = std::chrono::steady_clock;
  const size_t count = contenders.size();
  for (size_t i = 0; i < count; i++) best[i] = 1e30;
  double total = 0;
  for (int round = 0; round < settings.maxRuns; round++) {
    size_t i = 0;
    for (Work* work : contenders) {
      const auto start = Clock::now();
      (*work)();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (seconds < best[i]) best[i] = seconds;
      total += seconds;
      i++;
    }
    if (round + 1 >= settings.minRuns && total >= settings.minSeconds * double(count)) break;
  }
}

inline double megabytesPerSecond(double bytes, double seconds) { return bytes / seconds / 1e6; }
