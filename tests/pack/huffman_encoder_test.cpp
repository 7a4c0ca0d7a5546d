// Code lengths from frequencies: the lengths of a Huffman code (ties
// broken the same way every time), unused symbols without a code, and
// long codes flattened to the longest length allowed while the code stays
// a prefix code.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// The first version of the routine, kept as the reference its faster
// successor must match symbol for symbol (table bytes depend on it):
// sort the used symbols by weight and then symbol, join with two queues
// (ties to the node made first), and halve all weights while the code is
// too deep.
std::vector<uint8_t> referenceCodeLengths(const std::vector<uint64_t>& frequencies, int maxLength) {
  struct Node {
    uint64_t weight;
    int index;
  };
  auto before = [](const Node& a, const Node& b) {
    return a.weight != b.weight ? a.weight < b.weight : a.index < b.index;
  };
  std::vector<uint64_t> weights(frequencies);
  for (;;) {
    std::vector<Node> leaves;
    std::vector<int> leafNode(weights.size(), -1);
    for (size_t s = 0; s < weights.size(); s++) {
      if (weights[s] == 0) continue;
      leafNode[s] = int(leaves.size());
      leaves.push_back({weights[s], int(leaves.size())});
    }
    std::sort(leaves.begin(), leaves.end(), before);
    std::vector<int> parent(leaves.size() * 2, -1);
    std::vector<Node> joined;
    size_t nextLeaf = 0, nextJoined = 0;
    auto take = [&]() {
      bool leaf = nextJoined == joined.size() ||
                  (nextLeaf < leaves.size() && before(leaves[nextLeaf], joined[nextJoined]));
      return leaf ? leaves[nextLeaf++] : joined[nextJoined++];
    };
    int made = int(leaves.size());
    while ((leaves.size() - nextLeaf) + (joined.size() - nextJoined) > 1) {
      Node a = take();
      Node b = take();
      parent[a.index] = made;
      parent[b.index] = made;
      joined.push_back({a.weight + b.weight, made});
      made++;
    }
    std::vector<int> nodeDepth(size_t(std::max(made, 1)), 0);
    for (int n = made - 2; n >= 0; n--) nodeDepth[n] = nodeDepth[parent[n]] + 1;
    std::vector<uint8_t> lengths(weights.size(), 0);
    int deepest = 0;
    for (size_t s = 0; s < weights.size(); s++) {
      if (leafNode[s] < 0) continue;
      lengths[s] = uint8_t(std::max(nodeDepth[leafNode[s]], 1));
      deepest = std::max(deepest, int(lengths[s]));
    }
    if (deepest <= maxLength) return lengths;
    for (auto& w : weights)
      if (w != 0) w = (w >> 1) | 1;
  }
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

TEST(HuffmanEncoder, LengthsMatchTheReferenceOnEveryKindOfTable) {
  std::mt19937_64 random(12);
  auto check = [](const std::vector<uint64_t>& frequencies, int maxLength, const std::string& label) {
    EXPECT_EQ(codeLengthsFor(frequencies, maxLength), referenceCodeLengths(frequencies, maxLength))
        << label << ", " << frequencies.size() << " symbols, max " << maxLength;
  };
  for (int maxLength : {15, 9}) {
    check({0}, maxLength, "one unused symbol");
    check({0, 0, 9}, maxLength, "one used symbol last");
    check(std::vector<uint64_t>(299, 5), maxLength, "all equal");
    check(std::vector<uint64_t>(300, 1), maxLength, "all ones");
  }
  for (int round = 0; round < 3000; round++) {
    const size_t size = 1 + random() % 320;
    std::vector<uint64_t> frequencies(size, 0);
    const int kind = round % 6;
    for (size_t s = 0; s < size; s++) {
      const uint64_t r = random();
      switch (kind) {
        case 0:  // sparse, many zero counts
          frequencies[s] = r % 4 == 0 ? r >> 40 : 0;
          break;
        case 1:  // few distinct small counts: ties everywhere
          frequencies[s] = r % 4;
          break;
        case 2:  // wide spread, long codes that need the limit
          frequencies[s] = (uint64_t(1) << (r % 30)) + (r >> 60);
          break;
        case 3:  // skewed like literal counts of a block
          frequencies[s] = r % 3 == 0 ? 0 : (r >> 50) / (1 + s);
          break;
        case 4:  // large counts, halved many times before they fit
          frequencies[s] = (r >> 20) >> (r % 36);
          break;
        default:  // a few huge counts (their sum still fits)
          frequencies[s] = r % 8 == 0 ? (r >> 8) | uint64_t(1) << 55 : 0;
      }
    }
    if (kind == 2 && size > 40) {
      // Fibonacci weights on a stretch: deeper than any limit here.
      frequencies[0] = frequencies[1] = 1;
      for (size_t s = 2; s < 40; s++) frequencies[s] = frequencies[s - 1] + frequencies[s - 2];
    }
    // A limit below log2 of the used symbols cannot be met.
    size_t used = size_t(std::count_if(frequencies.begin(), frequencies.end(), [](uint64_t f) { return f != 0; }));
    int lowest = 1;
    while ((size_t(1) << lowest) < used) lowest++;
    const int maxLength = round % 2 == 0 ? 15 : lowest + int(random() % size_t(16 - lowest));
    check(frequencies, maxLength, "random kind " + std::to_string(kind));
  }
}

}  // namespace
