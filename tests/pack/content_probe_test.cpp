// The delta filter's channel count, judged by the order-0 entropy of a
// sample before and after: records of 1 to 4 bytes that change slowly get
// their width, data that delta does not help gets none.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pack/bit_cost.h"
#include "pack/content_probe.h"

namespace {

// Records of `channels` bytes, each channel a ramp of its own step: only
// the delta of the record width turns every channel into a constant (a
// multiple of it does too, and loses the tie).
std::vector<uint8_t> rampRecords(int channels, size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; i++) {
    const size_t record = i / channels;
    const int channel = int(i % channels);
    data[i] = uint8_t(record * (channel + 1) + channel * 50);
  }
  return data;
}

std::vector<uint8_t> noise(size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t seed = 7;
  for (uint8_t& b : data) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return data;
}

TEST(ContentProbe, DeltaChannelsMatchTheRecordWidth) {
  struct Case {
    const char* label;
    std::vector<uint8_t> data;
    int channels;
  };
  const Case cases[] = {
      {"bytes", rampRecords(1, 100000), 1},
      {"pairs", rampRecords(2, 100000), 2},
      {"triples", rampRecords(3, 100000), 3},
      {"quads", rampRecords(4, 100000), 4},
      {"noise", noise(100000), 0},
      {"too small", rampRecords(2, 4000), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(deltaChannelsFor(c.data.data(), c.data.size()), c.channels) << c.label;
}

TEST(ContentProbe, EntropyOfEvenlyUsedSymbolsIsExact) {
  const uint64_t bit = uint64_t(1) << kBitCostShift;
  std::vector<uint8_t> four(4096), one(4096, 'a');
  for (size_t i = 0; i < four.size(); i++) four[i] = uint8_t(i % 4);
  EXPECT_EQ(entropyCost(four.data(), four.size()), 2 * 4096 * bit);
  EXPECT_EQ(entropyCost(one.data(), one.size()), 0u);
  EXPECT_EQ(entropyCost(one.data(), 0), 0u);
}

}  // namespace
