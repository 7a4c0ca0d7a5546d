// Unicode name forms: the encoder's output is decoded by an independent
// decoder written from the format description and must give the name back,
// in the shortest form where that form is plain to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pack/archive_writer.h"
#include "pack/unicode_names.h"

namespace {

// Bytes is a plain byte vector, used both for the encoder's output and for whole name fields.
typedef std::vector<uint8_t> Bytes;

// `field` is the whole name field: OEM name, zero byte, encoded bytes.
std::u16string decodeField(const Bytes& field) {
  // The OEM name ends at the first zero byte and the encoded bytes begin one past it; nameAt
  // checks run copies against this same index.
  size_t zero = 0;
  while (zero < field.size() && field[zero] != 0) zero++;
  const uint8_t* enc = field.data() + zero + 1;
  const size_t length = field.size() - zero - 1;
  // Caps the output at 1024 units, so a stream that keeps asking for units cannot make the decoder
  // grow its result without end.
  const size_t capacity = 1024;
  std::u16string out;
  if (length == 0) return out;
  // The first encoded byte is the common high byte, used by kind 1 and by corrected runs; tokens
  // start at r = 1.
  uint8_t highByte = enc[0];
  size_t r = 1;
  // A flag byte holds four 2-bit kinds, read from the top. A new one is fetched only when the last
  // four are used, so flag bytes sit between the payloads they describe.
  int flagBits = 0;
  uint8_t flags = 0;
  // A read past the encoded bytes fails the test but yields 0, so decoding goes on and the damage
  // also shows in the returned name.
  auto encAt = [&](size_t i) -> uint8_t {
    if (i >= length) ADD_FAILURE() << "read past the encoded bytes";
    return i < length ? enc[i] : 0;
  };
  // A run that reaches the zero byte or beyond fails the test; the read itself is still kept
  // inside the field.
  auto nameAt = [&](size_t i) -> uint8_t {
    if (i >= zero) ADD_FAILURE() << "run past the OEM name";
    return i < field.size() ? field[i] : 0;
  };
  // Decoding stops when the encoded bytes run out, so flag pairs left in the last flag byte are
  // never acted on.
  while (r < length && out.size() < capacity) {
    if (flagBits == 0) {
      flags = encAt(r++);
      flagBits = 8;
    }
    // Kind 0 is one byte with high byte zero, kind 1 a low byte under the common high byte, kind 2
    // a whole unit with its low byte first, and kind 3 a run copied from the OEM name at the
    // output's own position.
    switch (flags >> 6) {
      case 0:
        out += static_cast<char16_t>(encAt(r++));
        break;
      case 1:
        out += static_cast<char16_t>(encAt(r++) + 256 * highByte);
        break;
      case 2:
        out += static_cast<char16_t>(encAt(r) + 256 * encAt(r + 1));
        r += 2;
        break;
      case 3: {
        uint8_t n = encAt(r++);
        // With the top bit set the run is (n & 0x7F) + 2 units, each OEM byte plus the correction
        // mod 256 under the high byte. Example: high byte 0x04, n 0x81 and correction 0x20 turn
        // "ABC" into 0x0461, 0x0462, 0x0463.
        if (n & 0x80) {
          uint8_t correction = encAt(r++);
          for (int k = 0; k < (n & 0x7F) + 2 && out.size() < capacity; k++)
            out += static_cast<char16_t>(((nameAt(out.size()) + correction) & 0xFF) + 256 * highByte);
        } else {
          // A plain run copies n + 2 OEM bytes as units with high byte zero.
          for (int k = 0; k < n + 2 && out.size() < capacity; k++) out += static_cast<char16_t>(nameAt(out.size()));
        }
        break;
      }
    }
    // Moves the next 2-bit kind to the top of the flag byte.
    flags = static_cast<uint8_t>(flags << 2);
    flagBits -= 2;
  }
  return out;
}

// Builds the field from the OEM name, a zero byte and the encoder's output.
Bytes fieldOf(const std::string& oem, const std::u16string& name) {
  Bytes field(oem.begin(), oem.end());
  field.push_back(0);
  Bytes encoded = encodeUnicodeName(oem, name);
  field.insert(field.end(), encoded.begin(), encoded.end());
  return field;
}

TEST(EncodedName, FormatExampleDecodes) {
  // Traced: high byte 0x01; flag byte 0xC0 makes the first kind 3; count 0x08 has no top bit, so
  // 10 OEM bytes are copied and the encoded bytes end there.
  Bytes field = {'R', 'e', 'a', 'd', 'm', 'e', '.', 't', 'x', 't', 0, 0x01, 0xC0, 0x08};
  EXPECT_EQ(decodeField(field), u"Readme.txt");
}

TEST(EncodedName, ShortestFormOfEachKind) {
  struct Case {
    const char* what;
    std::string oem;
    std::u16string name;
    Bytes encoded;
  };
  // Each case fixes the exact bytes, so the encoder's choice among forms is pinned too. One unit
  // cannot be a run, since runs start at two, so "A" costs a high byte, a flag byte and 'A'.
  const Case cases[] = {
      {"run copy", "Readme.txt", u"Readme.txt", {0x00, 0xC0, 0x08}},
      {"single unit is no run", "A", u"A", {0x00, 0x00, 'A'}},
      {"two units make a run", "ab", u"ab", {0x00, 0xC0, 0x00}},
      {"run with correction", "ABC", u"\u0461\u0462\u0463", {0x04, 0xC0, 0x81, 0x20}},
      {"unit under the high byte", "x?y", u"x\u0416y", {0x04, 0x10, 'x', 0x16, 'y'}},
      {"empty", "", u"", {0x00}},
      {"two runs and a unit", "ab?cd", u"ab\u20ACcd", {0x20, 0xDC, 0x00, 0xAC, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeUnicodeName(c.oem, c.name), c.encoded) << c.what;
    EXPECT_EQ(decodeField(fieldOf(c.oem, c.name)), c.name) << c.what;
  }
}

TEST(EncodedName, FullUnitsWhenHighBytesDiffer) {
  // Two high bytes: one of them is the common one, the other unit is
  // written whole.
  std::u16string name = u"\u4E2D\u6587";
  Bytes encoded = encodeUnicodeName("??", name);
  // Five bytes: the high byte, one flag byte, one byte for the unit under the high byte and two
  // for the other unit.
  EXPECT_EQ(encoded.size(), 5u);
  EXPECT_EQ(decodeField(fieldOf("??", name)), name);
}

TEST(EncodedName, LongRunsSplitAt129) {
  std::string oem(300, 'q');
  std::u16string name(300, u'q');
  // 300 units split as 129 + 129 + 42. Each run costs one count byte, and one flag byte holds all
  // three kinds.
  Bytes encoded = encodeUnicodeName(oem, name);
  // Three runs of at most 129: the high byte, one flag byte, three counts.
  EXPECT_EQ(encoded.size(), 5u);
  EXPECT_EQ(decodeField(fieldOf(oem, name)), name);
}

TEST(EncodedName, RandomNamesRoundTripAndBeatPlainUnits) {
  std::mt19937 random(12345);
  // The alphabet mixes units below 256, units that share a high byte, units with other high bytes,
  // lone surrogate halves, and 0x0100, whose low byte is zero.
  const char16_t alphabet[] = {u'a', u'b', u'Z', u'.', u'\u00E9', u'\u0416', u'\u0436', u'\u4E2D', u'\u20AC',
                               u'\u0100', static_cast<char16_t>(0xD83D), static_cast<char16_t>(0xDE00), u'\u00FF', u'\u01FF'};
  for (int round = 0; round < 300; round++) {
    size_t length = random() % 300;
    std::u16string name;
    std::string oem;
    for (size_t i = 0; i < length; i++) {
      char16_t unit = alphabet[random() % (sizeof(alphabet) / sizeof(alphabet[0]))];
      name += unit;
      // The OEM name agrees in some places, differs or is cut short in others.
      oem += random() % 4 == 0 ? '?' : static_cast<char>(unit & 0xFF ? unit & 0xFF : '_');
    }
    // A shortened OEM name makes runs stop at its end instead of at the end of the name.
    if (random() % 3 == 0) oem.resize(oem.size() / 2);
    // A zero byte would end the OEM name early inside the field, so none may remain.
    for (char& c : oem)
      if (c == 0) c = '_';
    Bytes encoded = encodeUnicodeName(oem, name);
    ASSERT_EQ(decodeField(fieldOf(oem, name)), name) << "round " << round;
    // The bound is every unit written whole: the high byte, two bytes per unit and one flag byte
    // per four units. For length 10 that is 1 + 20 + 3 = 24.
    EXPECT_LE(encoded.size(), 1 + 2 * length + (length + 3) / 4);
  }
}

// Length of the shortest encoding by trying every token sequence under every
// high byte; only for short names.
size_t exhaustiveShortest(const std::string& oem, const std::u16string& name, unsigned highByte, size_t position,
                          size_t tokens, size_t payload) {
  // At the end of the name the size is the high byte, the payload and one flag byte per four
  // tokens, rounded up.
  if (position == name.size()) return 1 + payload + (tokens + 3) / 4;
  size_t best = SIZE_MAX;
  auto tryToken = [&](size_t length, size_t bytes) {
    best = std::min(best, exhaustiveShortest(oem, name, highByte, position + length, tokens + 1, payload + bytes));
  };
  char16_t unit = name[position];
  // Tries the three single-unit forms: a low byte alone, a byte under the high byte, and a whole
  // unit.
  if (unit < 256) tryToken(1, 1);
  if ((unit >> 8) == highByte) tryToken(1, 1);
  tryToken(1, 2);
  // A corrected run's correction is set by its first unit: that unit's low byte minus the OEM byte
  // at the same position.
  uint8_t correction = static_cast<uint8_t>((unit & 0xFF) - (position < oem.size() ? oem[position] : 0));
  // A run may end at any length from 2 up to the end of either name.
  for (size_t length = 2; position + length <= name.size() && position + length <= oem.size(); length++) {
    bool plain = true, corrected = true;
    for (size_t i = position; i < position + length; i++) {
      uint8_t byte = static_cast<uint8_t>(oem[i]);
      plain = plain && name[i] == byte;
      corrected = corrected && name[i] == (((byte + correction) & 0xFF) | highByte << 8);
    }
    // A plain run costs one count byte; a corrected run costs the count and the correction.
    if (plain) tryToken(length, 1);
    if (corrected) tryToken(length, 2);
  }
  return best;
}

TEST(EncodedName, NoShorterFormExists) {
  std::mt19937 random(777);
  const char16_t alphabet[] = {u'a', u'b', u'\u0461', u'\u0462', u'\u0441', u'\u4E2D', u'\u00E9'};
  const char oemAlphabet[] = {'a', 'b', 'A', 'B', '?', '\x82'};
  for (int round = 0; round < 40; round++) {
    std::u16string name;
    std::string oem;
    size_t length = 1 + random() % 5;
    for (size_t i = 0; i < length; i++) {
      name += alphabet[random() % 7];
      oem += oemAlphabet[random() % 6];
    }
    size_t best = SIZE_MAX;
    // Every high byte is tried, because the encoder may pick any of them.
    for (unsigned highByte = 0; highByte < 256; highByte++)
      best = std::min(best, exhaustiveShortest(oem, name, highByte, 0, 0, 0));
    EXPECT_EQ(encodeUnicodeName(oem, name).size(), best) << "round " << round;
  }
}

TEST(EncodedName, WriterPutsTheChosenFormIntoTheNameField) {
  struct Case {
    UnicodeForm form;
    std::string oem;
    std::u16string name;
    std::optional<Bytes> raw;
    Bytes field;
  };
  // The encoded form writes the OEM name, a zero and the encoded bytes. The UTF-8 form writes only
  // the name's UTF-8 and leaves "ignored" out. Given raw encoded bytes are used as they stand,
  // even with an empty unicodeName.
  const Case cases[] = {
      {UnicodeForm::kEncoded, "ab", u"ab", std::nullopt, {'a', 'b', 0, 0x00, 0xC0, 0x00}},
      {UnicodeForm::kUtf8, "ignored", u"\u00E9\U0001F600", std::nullopt, {0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}},
      {UnicodeForm::kEncoded, "Readme.txt", u"", Bytes{0x01, 0xC0, 0x08},
       {'R', 'e', 'a', 'd', 'm', 'e', '.', 't', 'x', 't', 0, 0x01, 0xC0, 0x08}},
  };
  for (const Case& c : cases) {
    FileEntry entry = storedFile(c.oem, "");
    entry.unicodeName = c.name;
    entry.unicodeForm = c.form;
    entry.encodedName = c.raw;
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    size_t at = writer.file(entry);
    const Bytes& out = writer.bytes();
    EXPECT_EQ(out[at + 4] & 0x02, 0x02);  // flag 0x0200
    // The field's size is read as a little-endian word at at + 26, and the field runs from at + 32
    // to the end of the output.
    EXPECT_EQ(out[at + 26] | out[at + 27] << 8, static_cast<int>(c.field.size()));
    EXPECT_EQ(Bytes(out.begin() + at + 32, out.end()), c.field);
  }
}

TEST(Utf8Text, ConvertsBothWays) {
  // Covers UTF-8 sequences of one, two, three and four bytes; the last is a surrogate pair in
  // UTF-16.
  const std::u16string text = u"a\u00E9\u20AC\U0001F600";
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(utf16ToUtf8(text), utf8);
  EXPECT_EQ(utf8ToUtf16(utf8), text);
}

}  // namespace
