// Code lengths from frequencies: the lengths of a Huffman code (ties
// broken the same way every time), unused symbols without a code, and
// long codes flattened to the longest length allowed while the code stays
// a prefix code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/huffman_encoder.h"

namespace {

// Kraft sum in units of 2^-15: 32768 for a complete code.
uint64_t kraftSum(const std::vector<uint8_t>& lengths) {
  uint64_t sum = 0;
  for (uint8_t l : lengths)
    if (l != 0) sum += uint64_t(1) << (15 - l);
  return sum;
}

TEST(HuffmanEncoder, CodeLengthsOfSmallAlphabets) {
  struct Case {
    const char* label;
    std::vector<uint64_t> frequencies;
    std::vector<uint8_t> lengths;
  };
  const std::vector<Case> cases = {
      {"one used symbol", {0, 5, 0}, {0, 1, 0}},
      {"two symbols", {3, 9}, {1, 1}},
      {"skewed", {1, 1, 2, 4}, {3, 3, 2, 1}},
      {"equal weights", {7, 7, 7, 7}, {2, 2, 2, 2}},
      // Ties: the earlier symbol and the earlier joined node are taken
      // first, so equal weights keep a fixed shape.
      {"ties", {1, 1, 1, 2, 0, 3}, {3, 3, 2, 2, 0, 2}},
      {"nothing used", {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(codeLengthsFor(c.frequencies), c.lengths) << c.label;
}

TEST(HuffmanEncoder, LongCodesAreLimitedAndStayComplete) {
  // Fibonacci weights make a code one deeper per symbol.
  std::vector<uint64_t> frequencies = {1, 1};
  while (frequencies.size() < 30) frequencies.push_back(frequencies[frequencies.size() - 1] + frequencies[frequencies.size() - 2]);
  for (int maxLength : {15, 10, 6}) {
    std::vector<uint8_t> lengths = codeLengthsFor(frequencies, maxLength);
    for (size_t s = 0; s < lengths.size(); s++) {
      EXPECT_GE(lengths[s], 1) << "symbol " << s;
      EXPECT_LE(lengths[s], maxLength) << "symbol " << s;
    }
    EXPECT_EQ(kraftSum(lengths), 32768u) << "max " << maxLength;
  }
  std::vector<uint8_t> free = codeLengthsFor(frequencies, 32);
  EXPECT_EQ(free[0], 29);
  EXPECT_EQ(free[29], 1);
}

}  // namespace
