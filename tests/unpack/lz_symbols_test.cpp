// Every symbol kind of an LZ block, built with the encoder and checked
// against the output the symbols stand for.
#include <gtest/gtest.h>

#include <functional>

#include "lz_script.h"
#include "lz_test_support.h"

namespace {

// Each case pairs a name with a build step that drives an LzScript. The parameterized test sets up
// flat tables, runs the build step, ends the file with marker 00, and decodes the packed bytes as
// versions 29 and 36. The result must equal the output that LzScript tracked. PrintTo and the name
// generator turn the case name into gtest labels. A last test checks that other version numbers
// decode to nothing.
struct SymbolCase {
  const char* name;
  std::function<void(LzScript&)> build;
};
void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.name; }

// Four distinct distances in recent[]: newest 40, then 30, 20, 10.
void fourDistances(LzScript& s) {
  // 64 literals put data behind all four match distances; pushing 10, 20, 30 and 40 in turn leaves
  // 40 newest.
  for (int i = 0; i < 64; i++) s.literal(uint8_t('A' + i % 23));
  s.match(3, 10);
  s.match(3, 20);
  s.match(3, 30);
  s.match(3, 40);
}

const SymbolCase kSymbolCases[] = {
    {"literals", [](LzScript& s) { for (int i = 0; i < 256; i++) s.literal(uint8_t(i)); }},
    {"distance 1 repeats one literal", [](LzScript& s) {
       s.literal('x');
       s.match(10, 1);
     }},
    {"overlapping match repeats a pattern", [](LzScript& s) {
       s.literals("abc");
       s.match(200, 3);
     }},
    {"every length slot", [](LzScript& s) {
       s.literals("0123456789abcdef");
       for (uint32_t length = 3; length <= 258; length++) s.match(length, 16);
     }},
    {"longest matches in each distance class", [](LzScript& s) {
       // 300,000 literals give distance 262,144 real data to copy; each pair of matches straddles
       // 8192 or 262144, with the longest length one higher past each step.
       for (int i = 0; i < 300000; i++) s.literal(uint8_t(i * 7 + (i >> 9)));
       s.match(258, 8191);
       s.match(259, 8192);
       s.match(259, 262143);
       s.match(260, 262144);
       s.match(5, 262144);
       s.match(4, 8192);
     }},
    {"every distance slot", [](LzScript& s) {
       for (int i = 0; i < 70000; i++) s.literal(uint8_t(i ^ (i >> 8)));
       // Distances at the slot bases and ends below 70,000.
       uint32_t base = 0;
       // Slots come in pairs with equal extra-bit counts; base sums the slot sizes, so the two
       // matches hit each slot's first and last distance (b=0 gives 1..4, b=1 gives 5..6 and 7..8,
       // b=2 gives 9..12). The loop stops once base reaches 65536, which keeps every distance
       // inside the 70,000 literals.
       const uint8_t bits[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15};
       for (uint8_t b : bits) {
         s.match(5, base + 1);
         s.match(5, base + (1u << b));
         base += 1u << b;
         if (base >= 65536) break;
       }
     }},
    {"repeat before any match does nothing", [](LzScript& s) {
       s.literal('q');
       s.repeatLast();
       s.literal('r');
     }},
    {"repeat copies the last match again", [](LzScript& s) {
       s.literals("hello, world");
       s.match(5, 12);
       s.repeatLast();
       s.repeatLast();
     }},
    {"old distances 0..3 reorder the recent list", [](LzScript& s) {
       fourDistances(s);
       s.oldDistance(2, 4);  // order 20, 40, 30, 10
       s.oldDistance(3, 5);  // 10, 20, 40, 30
       s.oldDistance(1, 6);  // 20, 10, 40, 30
       // Index 0 keeps 20, 10, 40, 30; index 3 then gives 30, 20, 10, 40, and the repeat copies
       // two bytes from distance 30 again.
       s.oldDistance(0, 7);
       s.oldDistance(3, 2);
       s.repeatLast();
     }},
    {"old-distance lengths in every slot", [](LzScript& s) {
       fourDistances(s);
       // Stepping by 5, length % 4 cycles through indexes 2, 3, 0, 1 (lengths 2, 7, 12, 17), so
       // every index gets used.
       for (uint32_t length = 2; length <= 257; length += 5) s.oldDistance(int(length % 4), length);
       s.oldDistance(0, 257);
     }},
    {"short distances", [](LzScript& s) {
       for (int i = 0; i < 300; i++) s.literal(uint8_t(i * 13));
       // Each short match pushes its distance, leaving 256, 255, 254, 253 newest first, so index 3
       // reuses distance 253.
       for (uint32_t d = 1; d <= 256; d++) s.shortMatch(d);
       s.oldDistance(3, 9);
       s.repeatLast();
     }},
    {"low-distance repeat covers sixteen matches", [](LzScript& s) {
       for (int i = 0; i < 5000; i++) s.literal(uint8_t(i * 31 + (i >> 6)));
       s.match(4, 0x105);  // slot >= 10, low bits 4
       s.match(4, 0x205, true);
       // Together with 0x205, these make sixteen matches that share low bits 5, with lengths 3 to
       // 17.
       for (int i = 0; i < 15; i++) s.match(3 + i, 0x305 + 0x100 * i);
       // Small slots do not use up the repeat count.
       s.match(3, 7);
       s.match(3, 0x123);  // the count is spent: low bits are sent again
       s.match(3, 0x223, true);
       s.match(3, 0x333);
     }},
    {"new table set mid-file resets the low-distance repeat", [](LzScript& s) {
       for (int i = 0; i < 5000; i++) s.literal(uint8_t(i * 31 + (i >> 6)));
       s.match(4, 0x105);
       s.match(4, 0x205, true);
       s.match(4, 0x305);
       LzTableLengths t = LzTableLengths::flat();
       s.encoder.endBlockNewTables(t);
       s.match(4, 0x40A);  // low bits 10, sent explicitly again
       s.match(4, 0x30A, true);
     }},
};

class LzSymbols : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(LzSymbols, DecodeToWhatTheyStandFor) {
  LzScript s;
  s.tables();
  GetParam().build(s);
  s.encoder.endFile(false);
  std::vector<uint8_t> expected = s.output();
  std::vector<uint8_t> packed = s.finishFile();
  for (int version : {29, 36}) {
    auto out = decodeStream({{packed, expected.size(), false, version}});
    ASSERT_EQ(out[0].size(), expected.size()) << GetParam().name;
    EXPECT_TRUE(out[0] == expected) << GetParam().name;
  }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, LzSymbols, ::testing::ValuesIn(kSymbolCases),
                         [](const ::testing::TestParamInfo<SymbolCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; p++)
                             name += std::isalnum(uint8_t(*p)) ? *p : '_';
                           return name;
                         });

TEST(LzDecoder, OtherVersionsProduceNothing) {
  LzScript s;
  s.tables();
  s.literals("data");
  s.encoder.endFile(false);
  std::vector<uint8_t> packed = s.finishFile();
  for (int version : {0, 15, 20, 26, 28, 30, 35, 37, 50}) {
    auto out = decodeStream({{packed, 4, false, version}});
    EXPECT_TRUE(out[0].empty()) << version;
  }
}

}  // namespace
