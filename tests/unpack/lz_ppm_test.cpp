// PPMd blocks inside the packed stream: the escape protocol, switches
// between block kinds, and continuation across solid files.
#include <gtest/gtest.h>

#include "lz_script.h"
#include "lz_test_support.h"
#include "unpack/support/ppmd_stream.h"

namespace {

size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return i;
}

// Writes PPMd symbols and keeps the output they stand for.
struct PpmScript {
  std::vector<uint8_t> bytes;
  PpmStreamWriter writer{&bytes};
  std::vector<uint8_t> expected;

  void literal(uint8_t b) {
    writer.literal(b);
    expected.push_back(b);
  }
  void escape(int code) {
    writer.encoder.encodeSymbol(writer.escape);
    writer.encoder.encodeSymbol(code);
  }
  void longMatch(uint32_t distance, uint32_t length) {  // distance 2.., length 32..287
    escape(4);
    writer.encoder.encodeSymbol(int((distance - 2) >> 16));
    writer.encoder.encodeSymbol(int(((distance - 2) >> 8) & 255));
    writer.encoder.encodeSymbol(int((distance - 2) & 255));
    writer.encoder.encodeSymbol(int(length - 32));
    copy(distance, length);
  }
  void runMatch(uint32_t length) {  // 4..259
    escape(5);
    writer.encoder.encodeSymbol(int(length - 4));
    copy(1, length);
  }
  void copy(uint32_t distance, uint32_t length) {
    for (uint32_t i = 0; i < length; i++) expected.push_back(expected[expected.size() - distance]);
  }
  // Ends the block with escape 0 (a table set follows) or 2 (end of file).
  void finish(int code) {
    escape(code);
    writer.encoder.finishBlock();
  }
};

TEST(LzPpm, EscapeProtocol) {
  PpmScript p;
  ASSERT_TRUE(p.writer.startBlock(6, 0, 0x7E));
  for (int i = 0; i < 3000; i++) p.literal(uint8_t("abracadabra, the escape is ~ and 2 is just 2\n"[i % 45]));
  p.literal(0x7E);  // the escape value as data: escape, 1
  p.escape(9);      // escape followed by 9 also gives the escape value
  p.expected.push_back(0x7E);
  p.longMatch(45, 287);
  p.longMatch(2, 32);
  p.longMatch(0x10000 % 2000 + 700, 100);
  p.runMatch(259);
  p.runMatch(4);
  p.literal('!');
  p.finish(2);
  ASSERT_TRUE(p.writer.encoder.ok());
  auto out = decodeStream({{p.bytes, 1 << 20, false}});
  ASSERT_EQ(out[0].size(), p.expected.size());
  EXPECT_EQ(firstDifference(out[0], p.expected), p.expected.size());
}

// LZ, then PPMd (after end of block with new tables), then LZ again (after
// escape 0), then the LZ end of file.
TEST(LzPpm, BlocksSwitchKinds) {
  LzScript s;
  s.tables();
  s.literals("first an LZ block, ");
  s.match(10, 5);
  s.encoder.endBlockBeforePpm();
  PpmScript p;
  p.expected = s.history;
  ASSERT_TRUE(p.writer.startBlock(4, 1));
  for (const char* c = "then PPMd, "; *c; c++) p.literal(uint8_t(*c));
  p.longMatch(10, 40);
  p.finish(0);
  s.encoder.appendBlock(p.bytes);
  s.history = p.expected;
  s.tables(LzTableLengths::flat(), LzTableOptions{true, true, true});
  s.literals("then LZ again");
  s.match(30, 60);
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), 1 << 20, false}});
  EXPECT_EQ(std::string(out[0].begin(), out[0].end()), std::string(s.history.begin(), s.history.end()));
}

// A solid file after a PPMd file without LZ tables reads a block header;
// one without the reset flag goes on with the model of the previous file.
TEST(LzPpm, SolidFileContinuesTheModel) {
  PpmScript p;
  ASSERT_TRUE(p.writer.startBlock(8, 2));
  for (int i = 0; i < 2000; i++) p.literal(uint8_t('a' + i % 7));
  p.finish(2);
  std::vector<uint8_t> firstBytes = p.bytes;
  std::vector<uint8_t> firstOutput = p.expected;
  // The second file's block continues the same model.
  p.bytes.clear();
  p.expected.clear();
  ASSERT_TRUE(p.writer.encoder.continueBlock());
  for (int i = 0; i < 500; i++) p.literal(uint8_t('a' + i % 5));
  p.finish(2);
  auto out = decodeStream({{firstBytes, 1 << 20, false}, {p.bytes, 1 << 20, true}});
  EXPECT_TRUE(out[0] == firstOutput);
  EXPECT_TRUE(out[1] == p.expected);
  // Not solid, the same bytes find no model to continue and produce nothing.
  auto alone = decodeStream({{p.bytes, 1 << 20, false}});
  EXPECT_TRUE(alone[0].empty());
}

// A 287-byte PPMd match may arrive when between 260 and 286 bytes are free
// before unwritten data; the unwritten data must survive it.
TEST(LzPpm, LongMatchNearTheWindowEndKeepsUnwrittenData) {
  PpmScript p;
  ASSERT_TRUE(p.writer.startBlock(2, 0));
  // 103 literals put the free space at 270 bytes at one point (see the
  // arithmetic: (4 MB - 103) mod 287 = 270).
  for (int i = 0; i < 103; i++) p.literal(uint8_t(i * 37));
  while (p.expected.size() < kWindowSize + 20000) p.longMatch(101, 287);
  p.finish(2);
  auto out = decodeStream({{p.bytes, p.expected.size(), false}});
  ASSERT_EQ(out[0].size(), p.expected.size());
  EXPECT_EQ(firstDifference(out[0], p.expected), p.expected.size());
}

// A run of literals checks a counter instead of the distance to unflushed
// data after every byte; the counter must end the run exactly where the
// per-byte check would, for every distance and across the window end.
TEST(LzPpm, LiteralBudgetMatchesTheFlushCheck) {
  auto byteByByte = [](uint32_t flushedPos, uint32_t position) {
    uint32_t count = 0;
    do {
      position = (position + 1) & kWindowMask;
      count++;
    } while (flushedPos == position || ((flushedPos - position) & kWindowMask) >= kFlushMargin);
    return count;
  };
  const uint32_t distances[] = {0, 1, 2, 3, 100, 258, 259, 260, 261, 262, 1000, 70000, kWindowSize - 1};
  const uint32_t positions[] = {0, 5, kWindowSize - 300, kWindowSize - 1};
  for (uint32_t distance : distances) {
    for (uint32_t position : positions) {
      uint32_t flushedPos = (position + distance) & kWindowMask;
      EXPECT_EQ(writesBeforeFlush(flushedPos, position), byteByByte(flushedPos, position))
          << "distance " << distance << " position " << position;
    }
  }
}

// More literals than the window holds, in long runs: each run stops for the
// flush and the next one goes on from there, across the window end.
TEST(LzPpm, LiteralRunsAcrossTheWindowEnd) {
  PpmScript p;
  ASSERT_TRUE(p.writer.startBlock(3, 0));
  const std::vector<uint8_t> text = textLikeData(3000, 9);
  while (p.expected.size() < kWindowSize + 5000) {
    for (uint8_t b : text) p.literal(b);
  }
  p.finish(2);
  auto out = decodeStream({{p.bytes, p.expected.size(), false}});
  ASSERT_EQ(out[0].size(), p.expected.size());
  EXPECT_EQ(firstDifference(out[0], p.expected), p.expected.size());
}

}  // namespace
