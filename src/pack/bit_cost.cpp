#include "pack/bit_cost.h"

#include <vector>

uint64_t fixedLog2(uint32_t c) {
  // The integer part is the top bit's place; the fraction comes bit by bit
  // from squaring the mantissa m in [1, 2), held with 31 fraction bits so
  // that a square fits in 64 bits: log2(m^2) = 2 log2(m), so each squaring
  // moves the next fraction bit into the integer part.
  if (c == 0) return 0;  // not a count anything is priced by
  int top = 31;
  while ((c >> top) == 0) top--;
  uint64_t m = (uint64_t(c) << 31) >> top;
  uint64_t fraction = 0;
  for (int bit = 0; bit < kBitCostShift; bit++) {
    m = (m * m) >> 31;
    // Without a branch: the bit is as likely set as not.
    const uint64_t carry = m >> 32;
    m >>= carry;
    fraction = fraction << 1 | carry;
  }
  return uint64_t(top) << kBitCostShift | fraction;
}

namespace {

// Made on first use: as a static object it would cost every vok command,
// packing or not, 2 MiB and the time to fill it at start-up.
const std::vector<uint64_t>& sharedTable() {
  static const std::vector<uint64_t> table = [] {
    // log2(2c) is log2(c) + 1 here exactly (the same mantissa), so only
    // odd counts are worked out.
    std::vector<uint64_t> t(CountLogCost::kTabled), logs(CountLogCost::kTabled / 2);
    for (uint32_t c = 1; c < CountLogCost::kTabled; c++) {
      const uint64_t log2 = c % 2 ? fixedLog2(c) : logs[c / 2] + (uint64_t(1) << kBitCostShift);
      if (c < logs.size()) logs[c] = log2;
      t[c] = uint64_t(c) * log2;
    }
    return t;
  }();
  return table;
}

}  // namespace

CountLogCost::CountLogCost() : table_(sharedTable().data()) {}
