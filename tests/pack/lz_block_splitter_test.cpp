// The block splitter: its blocks hand on every token once and in order with
// the statistics of exactly their tokens, it cuts where the data changes
// character (also inside a parse segment), and it leaves data of one kind
// in one block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/lz_block_splitter.h"

namespace {

// Bytes drawn from `alphabet`, the next one after `size` bytes from
// `other`: literals of two disjoint alphabets cost two bits each alone and
// three together.
std::vector<uint8_t> twoKinds(const std::string& first, size_t firstBytes, const std::string& second, size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t seed = 12345;
  for (size_t i = 0; i < size; i++) {
    seed = seed * 1103515245u + 12345u;
    const std::string& alphabet = i < firstBytes ? first : second;
    data[i] = uint8_t(alphabet[(seed >> 16) % alphabet.size()]);
  }
  return data;
}

// Literal tokens in parse segments of `segmentBytes`, as the parser hands
// them on.
std::vector<LzSegment> literalSegments(const std::vector<uint8_t>& data, uint32_t segmentBytes) {
  std::vector<LzSegment> segments;
  for (uint32_t at = 0; at < data.size(); at += segmentBytes) {
    LzSegment segment;
    segment.start = at;
    segment.end = std::min<uint32_t>(uint32_t(data.size()), at + segmentBytes);
    for (uint32_t p = at; p < segment.end; p++) {
      segment.tokens.push_back({1, 0, kTokenLiteral, 0});
      segment.stats.add(segment.tokens.back(), data[p]);
    }
    segments.push_back(segment);
  }
  return segments;
}

void expectBlocksCoverData(const std::vector<LzSegment>& blocks, const std::vector<uint8_t>& data) {
  ASSERT_FALSE(blocks.empty());
  uint32_t pos = 0;
  for (const LzSegment& block : blocks) {
    EXPECT_EQ(block.start, pos);
    LzSymbolStats stats;
    for (const LzToken& token : block.tokens) {
      stats.add(token, data[pos]);
      pos += token.length;
    }
    EXPECT_EQ(block.end, pos);
    for (int s = 0; s < kTableSetLengths; s++) ASSERT_EQ(block.stats.counts[s], stats.counts[s]) << "symbol " << s;
  }
  EXPECT_EQ(pos, data.size());
}

TEST(LzBlockSplitter, CutsWhereTheDataChangesInsideASegment) {
  struct Case {
    const char* label;
    size_t change;  // where the second alphabet begins
    size_t size;
  };
  const Case cases[] = {
      {"change inside the first segment", 10000, 40000},
      {"change inside a later segment", 37000, 60000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = twoKinds("abcd", c.change, "wxyz", c.size);
    std::vector<LzSegment> blocks = splitIntoBlocks(literalSegments(data, 1 << 14), data.data());
    expectBlocksCoverData(blocks, data);
    ASSERT_EQ(blocks.size(), 2u) << c.label;
    // The cut falls on the unit that holds the change or right after it.
    LzSplitSettings settings;
    EXPECT_LE(blocks[0].end, c.change + settings.unitBytes) << c.label;
    EXPECT_GE(blocks[0].end + settings.unitBytes, c.change) << c.label;
  }
}

TEST(LzBlockSplitter, DataOfOneKindStaysInOneBlock) {
  std::vector<uint8_t> data = twoKinds("abcd", 0, "abcd", 100000);
  std::vector<LzSegment> blocks = splitIntoBlocks(literalSegments(data, 1 << 14), data.data());
  expectBlocksCoverData(blocks, data);
  EXPECT_EQ(blocks.size(), 1u);
}

TEST(LzBlockSplitter, EmptyAndTinyInput) {
  for (size_t size : {size_t(0), size_t(1), size_t(100)}) {
    std::vector<uint8_t> data = twoKinds("ab", size / 2, "yz", size);
    std::vector<LzSegment> segments = literalSegments(data, 1 << 14);
    if (segments.empty()) {
      LzSegment empty;
      segments.push_back(empty);
    }
    std::vector<LzSegment> blocks = splitIntoBlocks(segments, data.data());
    expectBlocksCoverData(blocks, data);
    EXPECT_EQ(blocks.size(), 1u) << size << " bytes";
  }
}

}  // namespace
