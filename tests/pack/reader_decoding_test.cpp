// The writer's name forms read back by the reader's own decoders.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/encodings.h"
#include "pack/unicode_names.h"

namespace {

// Builds the name field the reader expects: the OEM bytes, a zero byte, then the encoded Unicode
// form. The decoder is told that the OEM part ends at oem.size() + 1, just past that zero, and it
// returns the number of units it wrote.
std::u16string readEncoded(const std::string& oem, const std::u16string& name) {
  std::vector<uint8_t> field(oem.begin(), oem.end());
  field.push_back(0);
  std::vector<uint8_t> encoded = encodeUnicodeName(oem, name);
  field.insert(field.end(), encoded.begin(), encoded.end());
  WideChar out[kPathCapacity];
  int units = decodeEncodedName(field.data(), static_cast<int>(field.size()), static_cast<int>(oem.size()) + 1, out,
                                kPathCapacity);
  return std::u16string(out, out + units);
}

// Converts the name to UTF-8 and back through the reader's decoder. The capacity passed is one
// unit less than the buffer holds.
std::u16string readUtf8(const std::u16string& name) {
  std::string utf8 = utf16ToUtf8(name);
  WideChar out[kPathCapacity];
  int units = utf8ToWide(reinterpret_cast<const uint8_t*>(utf8.c_str()), out, kPathCapacity - 1);
  return std::u16string(out, out + units);
}

TEST(ReaderDecoding, RandomNamesInBothForms) {
  std::mt19937 random(4242);
  const char16_t alphabet[] = {u'a', u'Q', u'\\', u'.', u'\u00E9', u'\u0416', u'\u0436', u'\u4E2D', u'\u20AC', u'\u00FF'};
  for (int round = 0; round < 200; round++) {
    std::u16string name;
    std::string oem;
    size_t length = 1 + random() % 400;
    for (size_t i = 0; i < length; i++) {
      char16_t unit = alphabet[random() % (sizeof(alphabet) / sizeof(alphabet[0]))];
      name += unit;
      // About one OEM character in five is '?' and the rest keep the unit's low byte, so the OEM
      // name matches the Unicode name only in part.
      oem += random() % 5 == 0 ? '?' : static_cast<char>(unit & 0xFF);
    }
    ASSERT_EQ(readEncoded(oem, name), name) << "round " << round;
    ASSERT_EQ(readUtf8(name), name) << "round " << round;
  }
  // A character outside the basic plane goes through UTF-8 as one sequence.
  std::u16string emoji = u"x\U0001F600y";
  EXPECT_EQ(readUtf8(emoji), emoji);
  // The emoji is two UTF-16 units, so the OEM name holds two question marks for it.
  EXPECT_EQ(readEncoded("x??y", emoji), emoji);
}

}  // namespace
