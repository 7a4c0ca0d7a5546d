/*
 * Checks the conversions between UTF-8, wide units, OEM names with encoded wide forms,
 * little-endian byte layouts and ANSI text. The decoding helpers fill output with 0xAAAA before
 * each call, so a missing terminator or a unit written past the count shows in the comparison.
 * Each check states its input bytes, the capacity given and the wide text expected, including
 * where decoding must stop on invalid or cut-short input. The encoded-name tests build fields as
 * OEM name, zero, then a high byte, flags bytes and units, and trace how flags choose each unit's
 * kind.
 */
#include "archive/encodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Copies units up to the terminator into a string that gtest can compare and print.
std::u16string wide(const WideChar* text) {
  std::u16string result;
  for (; *text != 0; text++) result.push_back(static_cast<char16_t>(*text));
  return result;
}

// Appends the zero utf8ToWide stops at, and checks that the terminator sits at the returned count.
std::u16string fromUtf8(const std::vector<uint8_t>& bytes, int capacity) {
  std::vector<uint8_t> text = bytes;
  text.push_back(0);
  std::vector<WideChar> out(capacity + 1, 0xAAAA);
  const int units = utf8ToWide(text.data(), out.data(), capacity);
  EXPECT_EQ(out[units], 0);
  return wide(out.data());
}

struct Utf8Case {
  const char* what;
  std::vector<uint8_t> bytes;
  int capacity;
  std::u16string expected;
};

// Invalid input ends decoding without substitution, while overlong and surrogate encodings pass
// through; capacity counts the terminator, so 3 leaves room for 'a' but not a following pair.
TEST(Utf8ToWide, DecodesAndStopsAtTheFirstInvalidSequence) {
  const Utf8Case cases[] = {
      {"ascii", {'a', 'b'}, 16, u"ab"},
      {"two-byte", {0xC3, 0xA9}, 16, u"\u00E9"},
      {"three-byte", {0xE2, 0x82, 0xAC}, 16, u"\u20AC"},
      {"four-byte gives a surrogate pair", {0xF0, 0x9F, 0x98, 0x80}, 16, u"\xD83D\xDE00"},
      {"bad continuation stops before the lead", {'x', 0xC3, 0x28}, 16, u"x"},
      {"bad continuation alone yields nothing", {0xC3, 0x28}, 16, u""},
      {"stray continuation byte stops", {'a', 0x80, 'b'}, 16, u"a"},
      {"five-byte lead stops", {'a', 0xF8, 0x88, 0x80, 0x80, 0x80}, 16, u"a"},
      {"above 0x10FFFF stops", {'a', 0xF4, 0x90, 0x80, 0x80}, 16, u"a"},
      {"overlong forms are taken as they come", {0xC1, 0x81}, 16, u"A"},
      {"encoded surrogates are taken as they come", {0xED, 0xA0, 0x80}, 16, u"\xD800"},
      {"a sequence cut by the terminator stops", {'a', 0xE2, 0x82}, 16, u"a"},
      {"capacity leaves room for the terminator", {'a', 'b', 'c', 'd'}, 3, u"ab"},
      {"a pair that no longer fits stops", {'a', 0xF0, 0x9F, 0x98, 0x80}, 3, u"a"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(fromUtf8(c.bytes, c.capacity), c.expected) << c.what;
}

TEST(Utf8ToWide, FileNamesKeepAtMost1022Units) {
  std::vector<uint8_t> name(3000, 'n');
  // A capacity of 1023 keeps 1022 units and the terminator.
  EXPECT_EQ(fromUtf8(name, 1023).size(), 1022u);
}

// The encoded part starts after the OEM name's zero, and the field's size bounds every read.
std::u16string decodeField(const std::vector<uint8_t>& field, int capacity = 1024) {
  int zero = 0;
  while (zero < static_cast<int>(field.size()) && field[zero] != 0) zero++;
  std::vector<WideChar> out(capacity + 1, 0xAAAA);
  const int units = decodeEncodedName(field.data(), static_cast<int>(field.size()), zero + 1, out.data(), capacity);
  EXPECT_EQ(out[units], 0);
  EXPECT_LT(units, capacity);
  return wide(out.data());
}

std::vector<uint8_t> withOemName(const std::string& oem, const std::vector<uint8_t>& encoded) {
  std::vector<uint8_t> field(oem.begin(), oem.end());
  field.push_back(0);
  field.insert(field.end(), encoded.begin(), encoded.end());
  return field;
}

// High byte 0x01, flags 0xC0 whose top two bits mark a run, length byte 0x08 + 2 = 10, copying all
// ten OEM characters.
TEST(DecodeEncodedName, CopiesTheOemNameInARun) {
  EXPECT_EQ(decodeField(withOemName("Readme.txt", {0x01, 0xC0, 0x08})), u"Readme.txt");
}

TEST(DecodeEncodedName, AppliesTheCorrectionUnderTheHighByte) {
  // Length byte 0x81 has its top bit set, so a correction 0x20 follows and the run is 1 + 2 = 3:
  // 'A' 0x41 + 0x20 = 0x61 under high byte 0x04 gives 0x0461.
  EXPECT_EQ(decodeField(withOemName("ABC", {0x04, 0xC0, 0x81, 0x20})), u"\x0461\x0462\x0463");
}

TEST(DecodeEncodedName, DecodesEveryKindOfUnit) {
  // Flags 0b00'01'10'11: a plain byte, a byte under the high byte, a full
  // unit, then a run of two copied from the OEM name.
  const std::vector<uint8_t> encoded = {0x04, 0x1B, 'x', 0x30, 0x34, 0x12, 0x00};
  // Flags 0x1B read from the top: 00 takes 'x', 01 takes 0x30 under high byte 0x04, 10 takes 0x34
  // 0x12, and 11 with length 0 copies two OEM bytes from position 3.
  EXPECT_EQ(decodeField(withOemName("abcdef", encoded)), u"x\x0430\x1234" u"de");
}

TEST(DecodeEncodedName, NeverReadsBeyondTheField) {
  struct Case {
    const char* what;
    std::vector<uint8_t> encoded;
    std::u16string expected;
  };
  // Flags 0x20 read 00 then 10, and 0x30 read 00 then 11, so the second unit of each needs bytes
  // the field lacks and decoding stops after 'x'.
  const Case cases[] = {
      {"no encoded bytes at all", {}, u""},
      {"only the high byte", {0x04}, u""},
      {"flags without their unit", {0x04, 0x00}, u""},
      {"a full unit cut in half", {0x04, 0x20, 'x', 0x80}, u"x"},
      {"a run without its length", {0x04, 0x30, 'x'}, u"x"},
      {"a corrected run without its correction", {0x04, 0x30, 'x', 0x81}, u"x"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeField(withOemName("abc", c.encoded)), c.expected) << c.what;
}

TEST(DecodeEncodedName, ARunLongerThanTheFieldEndsAtTheField) {
  // "ab", zero, high byte, flags, run of 0x7F + 2 units: only the field's
  // six bytes can be copied.
  const std::vector<uint8_t> field = withOemName("ab", {0x00, 0xC0, 0x7F});
  WideChar out[1024];
  // The field holds six bytes, so the 129-unit run copies only those, the OEM name's zero and the
  // encoded bytes included.
  EXPECT_EQ(decodeEncodedName(field.data(), static_cast<int>(field.size()), 3, out, 1024), 6);
  const std::vector<WideChar> units(out, out + 7);
  EXPECT_EQ(units, (std::vector<WideChar>{'a', 'b', 0, 0, 0xC0, 0x7F, 0}));
}

TEST(DecodeEncodedName, IsCutTo1023UnitsAndATerminator) {
  std::string oem(1100, 'q');
  // High byte 0; each 0xFF flags byte marks four runs of 129 units.
  std::vector<uint8_t> encoded = {0x00};
  // Runs of 0x7F + 2 = 129 copied units, four per flags byte.
  for (int i = 0; i < 3; i++) {
    encoded.push_back(0xFF);
    for (int j = 0; j < 4; j++) encoded.push_back(0x7F);
  }
  const std::u16string name = decodeField(withOemName(oem, encoded));
  EXPECT_EQ(name.size(), 1023u);
}

TEST(WideBytes, LayUnitsOutLeastSignificantFirstUpToTheFirstZero) {
  const WideChar text[] = {0x1234, 0x0041, 0, 0x7777};
  uint8_t bytes[8];
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  // Each unit goes out low byte first; the zero unit is written and the bytes after it keep 0xEE.
  wideToBytes(text, bytes, 4);
  const uint8_t expected[8] = {0x34, 0x12, 0x41, 0x00, 0x00, 0x00, 0xEE, 0xEE};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), std::vector<uint8_t>(expected, expected + 8));

  WideChar back[4] = {9, 9, 9, 9};
  // Reading back stops at the zero unit, leaving back[3] as it was.
  bytesToWide(bytes, back, 4);
  EXPECT_EQ(back[0], 0x1234);
  EXPECT_EQ(back[1], 0x0041);
  EXPECT_EQ(back[2], 0);
  EXPECT_EQ(back[3], 9);
}

TEST(WideBytes, StopAfterCountUnits) {
  const uint8_t bytes[] = {'h', 0, 'i', 0, '!', 0};
  WideChar out[3] = {7, 7, 7};
  bytesToWide(bytes, out, 2);
  EXPECT_EQ(out[0], 'h');
  EXPECT_EQ(out[1], 'i');
  EXPECT_EQ(out[2], 7);
}

TEST(AnsiConversions, RoundTripPlainText) {
  WideChar buffer[32];
  ASSERT_TRUE(ansiToWide("Setup.exe", buffer, 32));
  EXPECT_EQ(wide(buffer), u"Setup.exe");
  char back[32];
  ASSERT_TRUE(wideToAnsi(buffer, back, 32));
  EXPECT_STREQ(back, "Setup.exe");
  // "Setup.exe" and its terminator need 10 chars, more than 4, so the conversion fails.
  EXPECT_FALSE(wideToAnsi(buffer, back, 4));
}

}  // namespace
