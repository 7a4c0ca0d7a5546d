// Corners of the format built bit by bit, independent of the encoder's own
// table-set writer.
#include <gtest/gtest.h>

#include "lz_script.h"
#include "lz_test_support.h"
#include "pack/bit_writer.h"
#include "pack/huffman_encoder.h"

namespace {

// A table set by hand: the length code has only symbol 1 (length 1, with
// code length `oneLength`) and symbol 19 (runs of 11..138 zeros); the main
// table gets length 1 for 'A' and for symbol 256, nothing else has a code.
void handMadeTables(BitWriter& w, int oneLength) {
  w.alignToByte();
  w.write(0, 2);  // LZ block, lengths not deltas
  // Length-code lengths: 0, oneLength, 17 zeros (escape 15 with 15 + 2), 1.
  w.write(0, 4);
  w.write(uint32_t(oneLength), 4);
  if (oneLength == 15) w.write(0, 4);  // 15 followed by 0 means length 15
  w.write(15, 4);
  w.write(15, 4);
  w.write(1, 4);
  std::vector<uint8_t> codeLengths(20, 0);
  codeLengths[1] = uint8_t(oneLength);
  codeLengths[19] = 1;
  CanonicalCode code = canonicalCode(codeLengths);
  auto one = [&] { w.write(code.codes[1], codeLengths[1]); };
  auto zeros = [&](uint32_t n) { w.write(code.codes[19], 1), w.write(n - 11, 7); };
  zeros(65);
  one();  // 'A'
  zeros(138);
  zeros(52);
  one();  // 256
  zeros(136);
  zeros(11);
}

TEST(LzCorners, HandMadeTableSetDecodes) {
  for (int oneLength : {1, 15}) {
    BitWriter w;
    handMadeTables(w, oneLength);
    // Main codes: 'A' = 0, 256 = 1.
    w.write(0, 1);
    w.write(0, 1);
    w.write(0, 1);
    w.write(1, 1);  // 256
    w.write(0, 2);  // end of file, tables kept
    auto out = decodeStream({{w.bytes(), 3, false}});
    EXPECT_EQ(std::string(out[0].begin(), out[0].end()), "AAA") << oneLength;
  }
}

// A repeat of the previous length as the very first length has nothing to
// repeat: the table set is refused and the file ends with what it had.
TEST(LzCorners, RepeatAsFirstLengthIsRefused) {
  LzScript s;
  s.tables();
  s.literals("kept");
  s.encoder.writeTableSymbol(0, 256);
  BitWriter& w = s.encoder.bits();
  w.write(1, 1);  // new table set
  w.alignToByte();
  w.write(0, 2);
  // Length code: symbols 16 and 0 of length 1 (16 = "1", 0 = "0").
  w.write(1, 4);
  for (int i = 1; i < 16; i++) w.write(0, 4);
  w.write(1, 4);
  for (int i = 17; i < 20; i++) w.write(0, 4);
  w.write(1, 1);  // 16: repeat the previous length ...
  w.write(7, 3);  // ... 10 times
  for (int i = 0; i < 60; i++) w.write(0, 1);
  auto out = decodeStream({{s.finishFile(), 100, false}});
  EXPECT_EQ(std::string(out[0].begin(), out[0].end()), "kept");
}

// The extra length from distance 0x2000 on, with the symbols written one by
// one: length slot 0 (3 bytes), distance slot 25 (base 6144, 11 bits: 7 of
// them direct, the low 4 from the low-distance table).
TEST(LzCorners, DistanceClassesLengthenMatches) {
  struct Case {
    uint32_t high, low;
    size_t length;
  } cases[] = {{127, 14, 3}, {127, 15, 4}};
  for (const auto& c : cases) {
    LzScript s;
    s.tables();
    for (int i = 0; i < 9000; i++) s.literal(uint8_t(i));
    s.encoder.writeTableSymbol(0, 271);
    s.encoder.writeTableSymbol(1, 25);
    s.encoder.bits().write(c.high, 7);
    s.encoder.writeTableSymbol(2, c.low);
    s.encoder.endFile(false);
    auto out = decodeStream({{s.finishFile(), 100000, false}});
    ASSERT_EQ(out[0].size(), 9000 + c.length);
    uint32_t distance = 6144 + 1 + c.high * 16 + c.low;
    EXPECT_EQ(out[0][9000], out[0][9000 - distance]);
  }
  // Slot 35 (base 196,608, 16 bits) with every extra bit set reaches 262,144.
  LzScript s;
  s.tables();
  for (int i = 0; i < 270000; i++) s.literal(uint8_t(i * 3));
  s.encoder.writeTableSymbol(0, 271);
  s.encoder.writeTableSymbol(1, 35);
  s.encoder.bits().write(0xFFF, 12);
  s.encoder.writeTableSymbol(2, 15);
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), 1000000, false}});
  EXPECT_EQ(out[0].size(), 270000u + 5);
}

}  // namespace
