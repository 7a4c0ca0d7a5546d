/*
 * Collects each encoder's bit and item counts by kind into one process-wide total, guarded by a
 * mutex. The first lzBitTallyAdd registers printing with atexit, and later calls only add. Output
 * gives each kind in bytes (bits divided by 8) and as a share of all bits.
 */
#include "pack/lz_bit_tally.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex gMutex;
LzBitTally gTotal;

// Indexed by LzBitKind, so the order must follow the enum.
const char* const kNames[kBitKinds] = {"literals",        "match lengths", "distance slots", "distance bits",
                                       "low distances",   "recent symbols", "recent lengths", "repeat last",
                                       "short matches",   "filters",        "block ends",     "tables",
                                       "ppmd"};

void printTotal() {
  std::lock_guard<std::mutex> lock(gMutex);
  uint64_t all = 0;
  for (uint64_t b : gTotal.bits) all += b;
  std::fprintf(stderr, "lz bits by kind (bytes, share, items):\n");
  // An empty total prints 0% rather than dividing by zero.
  for (int k = 0; k < kBitKinds; k++)
    std::fprintf(stderr, "  %-15s %10llu %6.2f%% %10llu\n", kNames[k], (unsigned long long)(gTotal.bits[k] / 8),
                 all ? 100.0 * double(gTotal.bits[k]) / double(all) : 0.0, (unsigned long long)gTotal.count[k]);
  std::fprintf(stderr, "  %-15s %10llu\n", "total", (unsigned long long)(all / 8));
}

}  // namespace

bool lzBitTallyEnabled() {
  // The environment is read once, on the first call, so later changes are not seen.
  static const bool enabled = std::getenv("VOK_LZ_STATS") != nullptr;
  return enabled;
}

void lzBitTallyAdd(const LzBitTally& tally) {
  // Tested and set under the lock, so concurrent first calls register printTotal only once.
  static bool registered = false;
  std::lock_guard<std::mutex> lock(gMutex);
  if (!registered) {
    registered = true;
    std::atexit(printTotal);
  }
  for (int k = 0; k < kBitKinds; k++) {
    gTotal.bits[k] += tally.bits[k];
    gTotal.count[k] += tally.count[k];
  }
}
