// Bit counts in fixed point for the packer's choices: where blocks are cut
// and which filter fits. Floating point may round differently from one
// build to another (every C library has its own log2, and the i686 build
// computes in the x87's wider registers), and a choice that flips changes
// the archive; in integers the same files pack to the same bytes on every
// build.
#pragma once

#include <cstdint>

// One bit is 1 << kBitCostShift.
const int kBitCostShift = 24;

// log2(c) in those units (c > 0): exact at powers of two, otherwise within
// a few units of the last place.
uint64_t fixedLog2(uint32_t c);

// c * log2(c), the bits a count takes out of an entropy sum: for counts
// c_i of total n, the order-0 entropy is n log2 n - sum c_i log2 c_i.
// Looked up for the counts of blocks and samples.
class CountLogCost {
 public:
  CountLogCost();  // the table is made once, at first use, and shared
  uint64_t operator()(uint32_t c) const { return c < kTabled ? table_[c] : computed(c); }
  static uint64_t computed(uint32_t c) { return c == 0 ? 0 : uint64_t(c) * fixedLog2(c); }

  static const uint32_t kTabled = 1 << 18;

 private:
  const uint64_t* table_;
};
