/*
 * Unit tests of small shared containers and text helpers. DynArray is checked for growth steps,
 * shrinking without freeing, and exiting on an impossible size. TextList is checked in both its
 * pointer and copying forms of iteration. The bounded copy, equality, case-insensitive comparison,
 * decimal parsing and search routines are checked in their narrow and wide forms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/dyn_array.h"
#include "common/strings.h"
#include "common/text_list.h"

namespace {

// Each growth adds a quarter plus 32 with integer division: 0 to 32, then 32+8+32=72,
// 72+18+32=122, 122+30+32=184, 184+46+32=262, 262+65+32=359.
TEST(DynArray, GrowsByAQuarterPlus32) {
  DynArray<uint8_t> array;
  std::vector<int> capacities;
  for (int i = 0; i < 300; i++) {
    const int before = array.capacity();
    array.grow(1);
    if (array.capacity() != before) capacities.push_back(array.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{32, 72, 122, 184, 262, 359}));
}

// A request larger than the step is met exactly with 1000. The next growth by one then applies the
// step rule from 1000: 1000+250+32.
TEST(DynArray, LargeGrowthTakesExactlyTheNeededSize) {
  DynArray<uint32_t> array;
  array.grow(1000);
  EXPECT_EQ(array.capacity(), 1000);
  array.grow(1);
  EXPECT_EQ(array.capacity(), 1000 + 250 + 32);
}

// grow(0) allocates no buffer, resizing down keeps both the capacity and the same memory, and only
// reset frees it.
TEST(DynArray, GrowZeroAllocatesNothingAndShrinkingKeepsTheMemory) {
  DynArray<uint8_t> array;
  array.grow(0);
  EXPECT_EQ(array.data(), nullptr);
  EXPECT_EQ(array.capacity(), 0);

  array.resize(100);
  uint8_t* memory = array.data();
  array.resize(10);
  EXPECT_EQ(array.size(), 10);
  EXPECT_EQ(array.capacity(), 100);
  EXPECT_EQ(array.data(), memory);
  array.reset();
  EXPECT_EQ(array.data(), nullptr);
  EXPECT_EQ(array.size(), 0);
}

TEST(DynArray, KeepsElementsWhenItGrows) {
  DynArray<uint16_t> array;
  for (int i = 0; i < 1000; i++) array.push(static_cast<uint16_t>(i * 7));
  for (int i = 0; i < 1000; i++) ASSERT_EQ(array[i], static_cast<uint16_t>(i * 7));
}

// 0x40000000 four-byte elements need 4 GiB, and the process must exit with code 8 instead of
// returning.
TEST(DynArrayDeathTest, ASizeThatCannotExistIsOutOfMemory) {
  EXPECT_EXIT(
      {
        DynArray<uint32_t> array;
        array.grow(0x40000000);  // 4 GiB of 32-bit elements
      },
      testing::ExitedWithCode(8), "");
}

// Widens each byte to one code unit and appends the terminator; the tests pass only ASCII here.
std::vector<WideChar> wide(const char* text) {
  std::vector<WideChar> units;
  for (; *text; text++) units.push_back(static_cast<WideChar>(*text));
  units.push_back(0);
  return units;
}

// A null pointer gives an empty string, so an entry without a twin can be printed.
std::string narrow(const WideChar* units) {
  std::string text;
  for (; units && *units; units++) text += static_cast<char>(*units);
  return text;
}

TEST(TextList, ReturnsTextsWithTheirTwinsInOrder) {
  TextList list;
  list.add("t1", wide("w1").data());
  list.add("t2");
  list.add("t3", wide("w3").data());
  list.add("t4", wide("").data());  // an empty twin is no twin
  EXPECT_EQ(list.count(), 4);

  // Two passes show that rewind restarts the walk and that reading leaves the list unchanged.
  for (int pass = 0; pass < 2; pass++) {
    list.rewind();
    std::vector<std::string> seen;
    const char* text;
    const WideChar* twin;
    while (list.next(&text, &twin)) seen.push_back(std::string(text) + "/" + (twin ? narrow(twin) : "none"));
    EXPECT_EQ(seen, (std::vector<std::string>{"t1/w1", "t2/none", "t3/w3", "t4/none"}));
    EXPECT_FALSE(list.next(&text, &twin));
  }
}

// With capacity 4, the copying form writes three characters and a terminator, leaves the following
// bytes untouched, and writes an empty twin when the entry has none.
TEST(TextList, CopyingFormBoundsTheTextAndGivesAnEmptyTwin) {
  TextList list;
  list.add("abcdef");
  list.add("xy", wide("XY").data());
  char text[16];
  WideChar twin[16];
  std::memset(text, '#', sizeof(text));
  ASSERT_TRUE(list.next(text, twin, 4));
  EXPECT_EQ(std::string(text, 5), std::string("abc\0#", 5));  // cut and terminated
  EXPECT_EQ(twin[0], 0);
  ASSERT_TRUE(list.next(text, twin, 16));
  EXPECT_STREQ(text, "xy");
  EXPECT_EQ(narrow(twin), "XY");
  EXPECT_FALSE(list.next(text, twin, 16));
  // Once the end is reached, next keeps failing, even with a null text buffer.
  EXPECT_FALSE(list.next(nullptr, twin, 16));
  list.reset();
  EXPECT_EQ(list.count(), 0);
  EXPECT_FALSE(list.next(text, twin, 16));
}

// Both routines return 0 when equal and -1 on any difference, whichever side is larger. equalBytes
// compares past embedded zero bytes.
TEST(Strings, EqualityRoutinesTellEqualityNotOrder) {
  EXPECT_EQ(equalText("abc", "abd"), -1);
  EXPECT_EQ(equalText("abd", "abc"), -1);
  EXPECT_EQ(equalText("abc", "abc"), 0);
  EXPECT_EQ(equalText("ab", "abc"), -1);
  EXPECT_EQ(equalBytes("a\0b", "a\0c", 3), -1);
  EXPECT_EQ(equalBytes("a\0b", "a\0b", 3), 0);
}

// With a count of 3 and a longer source, exactly three bytes are written and no terminator. With a
// shorter source the terminator is copied, but no padding follows it.
TEST(Strings, CopyBoundedNeitherPadsNorTerminatesWhenCut) {
  char out[8];
  std::memset(out, '#', sizeof(out));
  copyBounded(out, "abcdef", 3);
  EXPECT_EQ(std::string(out, 4), "abc#");
  std::memset(out, '#', sizeof(out));
  copyBounded(out, "ab", 5);
  EXPECT_EQ(std::string(out, 4), std::string("ab\0#", 4));
}

TEST(Strings, CopyTextMaxCutsToTheCapacityAndTerminates) {
  struct Case {
    const char* source;
    int capacity;
    const char* expected;  // the buffer's first five characters
  };
  const Case cases[] = {
      {"abcdef", 4, "abc\0#"},  // cut: capacity - 1 characters and the terminator
      {"abc", 4, "abc\0#"},     // fits exactly
      {"ab", 6, "ab\0##"},      // shorter: no padding after the terminator
      {"abc", 1, "\0####"},     // room for the terminator only
  };
  // Each case is repeated on the wide overload, comparing each unit with the expected byte.
  for (const Case& c : cases) {
    char out[8];
    std::memset(out, '#', sizeof(out));
    copyTextMax(out, c.source, c.capacity);
    EXPECT_EQ(std::string(out, 5), std::string(c.expected, 5)) << c.source << " in " << c.capacity;

    WideChar outW[8];
    std::fill(outW, outW + 8, '#');
    copyTextMax(outW, wide(c.source).data(), c.capacity);
    for (int i = 0; i < 5; i++) EXPECT_EQ(outW[i], static_cast<uint8_t>(c.expected[i])) << c.source << " at " << i;
  }
}

TEST(Strings, ParseDecimalReadsLeadingDigitsOnly) {
  EXPECT_EQ(parseDecimal("12a3"), 12u);
  // Neither a sign nor leading spaces are skipped: parsing stops at the first non-digit and gives
  // 0.
  EXPECT_EQ(parseDecimal("-5"), 0u);
  EXPECT_EQ(parseDecimal(" 5"), 0u);
  // 4294967297 is 2^32 + 1, so arithmetic modulo 2^32 leaves 1.
  EXPECT_EQ(parseDecimal("4294967297"), 1u);  // wraps at 32 bits
}

TEST(Strings, FindNeverFindsTheTerminator) {
  EXPECT_EQ(findText("abc", 0), nullptr);
  EXPECT_EQ(findLastText("abc", 0), nullptr);
  const char* text = "a/b/c";
  EXPECT_EQ(findText(text, '/'), text + 1);
  EXPECT_EQ(findLastText(text, '/'), text + 3);
  // findAnyText returns the first position holding any listed character, so the 'b' at offset 2
  // wins over the later 'c'.
  EXPECT_EQ(findAnyText(text, "cb"), text + 2);
}

TEST(Strings, CaseInsensitiveComparison) {
  EXPECT_EQ(compareNoCase("ABC", "abc"), 0);
  EXPECT_LT(compareNoCase("abc", "abd"), 0);
  EXPECT_GT(compareNoCase("b", "A"), 0);
  // At most six characters are compared, so "__VOK_x" matches on its first six. "__vo" ends within
  // those six and differs.
  EXPECT_EQ(compareNoCaseN("__VOK_x", "__vok_", 6), 0);
  EXPECT_NE(compareNoCaseN("__vo", "__vok_", 6), 0);
}

TEST(Strings, WideRoutines) {
  std::vector<WideChar> text = wide("a\\b\\c");
  EXPECT_EQ(wideLength(text.data()), 5);
  EXPECT_EQ(wideFind(text.data(), '\\'), text.data() + 1);
  EXPECT_EQ(wideFind(text.data(), 0), nullptr);

  WideChar out[8];
  std::fill(out, out + 8, 0xAAAA);
  // Exactly two units are copied with no terminator, so out[2] keeps its fill.
  wideCopyMax(out, text.data(), 2);
  EXPECT_EQ(out[1], '\\');
  EXPECT_EQ(out[2], 0xAAAA);  // no terminator added
  wideCopy(out, wide("ab").data());
  wideAppend(out, wide("cd").data());
  EXPECT_EQ(narrow(out), "abcd");
}

}  // namespace
