// Fixed-point bit costs: close to log2, exact at powers of two, never
// falling as the count grows, and the same integers on every build (the
// pinned values are checked by the Windows test run too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "pack/bit_cost.h"

namespace {

TEST(BitCost, Log2IsExactAtPowersOfTwoAndCloseElsewhere) {
  for (int k = 0; k < 32; k++) EXPECT_EQ(fixedLog2(uint32_t(1) << k), uint64_t(k) << kBitCostShift) << k;
  const uint32_t counts[] = {3, 5, 7, 1000, 65535, 65537, 262143, 1000003, 0x7FFFFFFF, 0xFFFFFFFF};
  for (uint32_t c : counts) {
    const double exact = std::log2(double(c)) * double(uint64_t(1) << kBitCostShift);
    EXPECT_NEAR(double(fixedLog2(c)), exact, 64.0) << c;
  }
}

TEST(BitCost, CountCostsNeverFallAndTheTableMatchesTheComputedValues) {
  const CountLogCost cost;
  EXPECT_EQ(cost(0), 0u);
  EXPECT_EQ(cost(1), 0u);
  for (uint32_t c = 2; c < CountLogCost::kTabled + 16; c++) {
    ASSERT_GE(fixedLog2(c), fixedLog2(c - 1)) << c;
    ASSERT_GT(cost(c), cost(c - 1)) << c;
  }
  for (uint32_t c : {CountLogCost::kTabled - 1, CountLogCost::kTabled, CountLogCost::kTabled + 1})
    EXPECT_EQ(cost(c), CountLogCost::computed(c)) << c;
}

// Integers every build must reproduce: a build whose arithmetic differs
// would cut blocks elsewhere and write another archive.
TEST(BitCost, PinnedValuesAreTheSameOnEveryBuild) {
  struct Case {
    uint32_t count;
    uint64_t log2, countLog;
  };
  const Case cases[] = {
      {3, 26591258, 79773774},
      {10, 55732705, 557327050},
      {1000, 167198115, 167198115000},
      {123457, 283763944, 35032645234408},
      {262143, 301989795, 79164510830685},
      {5000000, 373351720, 1866758600000000},
  };
  const CountLogCost cost;
  for (const Case& c : cases) {
    EXPECT_EQ(fixedLog2(c.count), c.log2) << c.count;
    EXPECT_EQ(cost(c.count), c.countLog) << c.count;
  }
}

}  // namespace
