#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "unpack/bit_reader.h"
#include "unpack/huff_table.h"

namespace {

// The decode rule written the plain way: limits and positions from the
// length counts, then a linear search for the first limit above the input.
struct ReferenceTable {
  std::vector<uint32_t> limit = std::vector<uint32_t>(16);
  std::vector<uint32_t> position = std::vector<uint32_t>(16);
  std::vector<uint32_t> symbols;

  explicit ReferenceTable(const std::vector<uint8_t>& lengths) : symbols(lengths.size(), 0) {
    std::vector<uint32_t> counts(16, 0);
    for (uint8_t l : lengths) counts[l & 15]++;
    counts[0] = 0;
    uint64_t n = 0;
    for (int l = 1; l <= 15; l++) {
      n = (n + counts[l]) * 2;
      uint64_t value = n << (15 - l);
      limit[l] = value > 0xFFFF ? 0xFFFF : uint32_t(value);
      position[l] = position[l - 1] + counts[l - 1];
    }
    std::vector<uint32_t> next(position);
    for (size_t s = 0; s < lengths.size(); s++) {
      int l = lengths[s] & 15;
      if (l != 0) symbols[next[l]++] = uint32_t(s);
    }
  }

  // Returns the symbol and sets `used` to the bits consumed.
  uint32_t decode(uint32_t bits, int& used) const {
    uint32_t v = bits & 0xFFFE;
    int l = 15;
    for (int i = 1; i <= 14; i++) {
      if (v < limit[i]) {
        l = i;
        break;
      }
    }
    used = l;
    uint32_t index = ((v - limit[l - 1]) >> (16 - l)) + position[l];
    if (index >= symbols.size()) index = 0;
    return symbols[index];
  }
};

// Decodes every 16-bit input (followed by random bits) through the table and
// through the reference, comparing the symbol and the bits consumed.
// The main table's full-width build is checked through its own lookup.
void expectSameAsReference(const std::vector<uint8_t>& lengths, BitReader& reader, int shiftStep = 8,
                           QuickWidth width = kQuickFitted) {
  ReferenceTable reference(lengths);
  // Reused between calls: every entry in use must be written by each build.
  static HuffTable table;
  buildTable(table, lengths.data(), int(lengths.size()), width);
  for (uint32_t bits = 0; bits < 0x10000; bits++) {
    for (int shift = 0; shift < 8; shift += shiftStep) {
      uint8_t data[4] = {uint8_t(bits >> 8), uint8_t(bits), uint8_t(bits * 7), 0x5A};
      // With a bit offset, the same 16 bits start inside the first byte.
      uint8_t shifted[5];
      uint32_t wide = (uint32_t(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3]) >> shift;
      shifted[0] = uint8_t(0xA5 << (8 - shift));
      shifted[0] = uint8_t((shifted[0] & ~(0xFF >> shift)) | (wide >> 24));
      shifted[1] = uint8_t(wide >> 16);
      shifted[2] = uint8_t(wide >> 8);
      shifted[3] = uint8_t(wide);
      shifted[4] = 0;
      // Written in place: a fresh setData per input would clear 32 KB.
      for (int i = 0; i < 5; i++) reader.buffer[i] = shifted[i];
      reader.bytePos = 0;
      reader.bitPos = 0;
      reader.skip(shift);
      ASSERT_EQ(reader.peek16(), bits);
      int used = 0;
      uint32_t expected = reference.decode(bits, used);
      uint32_t got;
      if (width == kQuickFull) {
        BitCursor cursor = reader.cursor();
        got = decodeSymbolFullQuick(cursor, table);
        reader.setCursor(cursor);
      } else {
        got = decodeSymbol(reader, table);
      }
      ASSERT_EQ(got, expected) << "input " << std::hex << bits << " symbols " << lengths.size();
      ASSERT_EQ(reader.bytePos * 8 + reader.bitPos - shift, used) << "input " << std::hex << bits;
      ASSERT_EQ(codeLengthOf(table, bits), used);
    }
  }
  // The quick lookup takes as many bits as the longest code present, at
  // most kQuickBits (always kQuickBits at full width), and resolves every
  // prefix of that many bits that decides its code alone: one lookup
  // wherever all inputs under the prefix take the same length of at most
  // that.
  int longest = 0;
  for (uint8_t l : lengths) longest = std::max(longest, l & 15);
  const int quickBits = width == kQuickFull ? kQuickBits : std::max(1, std::min(longest, kQuickBits));
  ASSERT_EQ(16 - int(table.quickShift), quickBits) << "symbols " << lengths.size();
  const int restBits = 16 - quickBits;
  for (uint32_t prefix = 0; prefix < (1u << quickBits); prefix++) {
    int first = 0, last = 0;
    reference.decode(prefix << restBits, first);
    reference.decode((prefix << restBits) | ((1u << restBits) - 1), last);
    const bool decided = first == last && first <= quickBits;
    ASSERT_EQ(table.quick[prefix] != 0, decided) << "prefix " << std::hex << prefix << " symbols " << lengths.size();
  }
}

class HuffTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(reader.createBuffer()); }
  BitReader reader;
};

// Small alphabets: every length set of 2 symbols, a sample of 3- and
// 4-symbol sets; complete, incomplete and over-subscribed alike.
TEST_F(HuffTableTest, SmallTablesDecodeLikeTheComparisonSearch) {
  for (int a = 0; a < 16; a++)
    for (int b = 0; b < 16; b++) expectSameAsReference({uint8_t(a), uint8_t(b)}, reader);
  // Short codes at full width: each slot spans many prefixes.
  for (int a = 0; a < 4; a++)
    for (int b = 0; b < 4; b++) expectSameAsReference({uint8_t(a), uint8_t(b)}, reader, 8, kQuickFull);
  std::mt19937 random(7);
  for (int round = 0; round < 60; round++) {
    std::vector<uint8_t> lengths(3);
    for (auto& l : lengths) l = uint8_t(random() % 16);
    expectSameAsReference(lengths, reader);
  }
  for (int round = 0; round < 40; round++) {
    std::vector<uint8_t> lengths(4);
    for (auto& l : lengths) l = uint8_t(random() % 16);
    expectSameAsReference(lengths, reader);
  }
}

// Random length sets of the method's alphabet sizes: valid complete codes
// (from random frequencies), and random lengths that are usually invalid,
// including length bytes with high bits set.
TEST_F(HuffTableTest, RandomTablesDecodeLikeTheComparisonSearch) {
  std::mt19937 random(99);
  const int sizes[] = {20, 60, 17, 28, 299};
  for (int size : sizes) {
    for (int round = 0; round < 4; round++) {
      std::vector<uint8_t> lengths(size);
      for (auto& l : lengths) l = uint8_t(random() % (round == 3 ? 256 : 16));
      if (round == 0) {
        // Sparse: most symbols unused.
        for (auto& l : lengths) l = (random() % 8 == 0) ? uint8_t(1 + random() % 15) : 0;
      }
      if (round == 1) {
        // Complete code: a Kraft-exact set built by splitting leaves.
        std::vector<int> leaves = {1, 1};
        while (int(leaves.size()) < size) {
          size_t pick = random() % leaves.size();
          if (leaves[pick] >= 15) continue;
          int l = ++leaves[pick];
          leaves.push_back(l);
        }
        std::shuffle(leaves.begin(), leaves.end(), random);
        for (int i = 0; i < size; i++) lengths[i] = uint8_t(leaves[i]);
      }
      // Also with the code starting inside a byte.
      expectSameAsReference(lengths, reader, 5);
      if (size == kMainSymbols) expectSameAsReference(lengths, reader, 8, kQuickFull);
    }
  }
}

struct EdgeCase {
  const char* name;
  std::vector<uint8_t> lengths;
  uint32_t input;  // left-aligned 16 bits
  uint32_t symbol;
  int bits;
};

TEST_F(HuffTableTest, EdgeCases) {
  std::vector<uint8_t> fifteen(16, 0);
  // Lengths 1, 2, ..., 14, 15, 15: complete, longest code all ones.
  for (int i = 0; i < 15; i++) fifteen[i] = uint8_t(i + 1);
  fifteen[15] = 15;
  const EdgeCase cases[] = {
      {"single symbol, leading 0", {0, 0, 1, 0}, 0x0000, 2, 1},
      // A leading 1 matches no length below 15: 15 bits, index beyond the
      // used slots, which hold 0.
      {"single symbol, leading 1", {0, 0, 1, 0}, 0x8000, 0, 15},
      {"index beyond the alphabet gives slot 0", {0, 0, 1, 0}, 0xFFFE, 2, 15},
      {"all-ones 15-bit code", fifteen, 0xFFFE, 15, 15},
      {"second-longest 15-bit code", fifteen, 0xFFFC, 14, 15},
      {"high bits of a length byte are ignored", {0x1F, 0x01, 0x1F}, 0x8002, 2, 15},
      {"over-subscribed: the clamped limit still decodes", {1, 1, 1, 1}, 0xC000, 1, 1},
  };
  for (const auto& c : cases) {
    HuffTable table;
    buildTable(table, c.lengths.data(), int(c.lengths.size()));
    uint8_t data[3] = {uint8_t(c.input >> 8), uint8_t(c.input), 0};
    reader.setData(data, 3);
    EXPECT_EQ(decodeSymbol(reader, table), c.symbol) << c.name;
    EXPECT_EQ(reader.bytePos * 8 + reader.bitPos, c.bits) << c.name;
  }
}

}  // namespace
