/*
 * Checks the UTF-8 helpers: readUtf8 decodes the first sequence and returns its byte length, or 0
 * when none can be read; isShortestScalar judges a decoded value against that length;
 * isWellFormedUtf8 judges a whole buffer; and wellFormedUtf8ToUtf16 converts only text that
 * passes.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SequenceCase {
  const char* what;
  std::string bytes;
  int length;  // 0: no sequence can be read
  uint32_t code;
  bool wellFormed;  // also false when no sequence can be read
};

// Overlong forms, encoded surrogates and values above U+10FFFF still decode with a length, and
// isShortestScalar rejects them, for example 0x2F from two bytes where one suffices. Stray
// continuation bytes, five-byte leads, a bad continuation and a cut-off sequence give length 0.
TEST(Utf8, ReadsOneSequenceAndJudgesIt) {
  const SequenceCase cases[] = {
      {"ascii", "A", 1, 'A', true},
      {"two bytes", "\xC3\xA9", 2, 0xE9, true},
      {"three bytes", "\xE2\x82\xAC", 3, 0x20AC, true},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600, true},
      {"only the first sequence", "\xC3\xA9Z", 2, 0xE9, true},
      {"overlong slash", "\xC0\xAF", 2, 0x2F, false},
      {"overlong three bytes", "\xE0\x80\xAF", 3, 0x2F, false},
      {"encoded surrogate", "\xED\xA0\x80", 3, 0xD800, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 4, 0x110000, false},
      {"continuation byte as lead", "\x80", 0, 0, false},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0, false},
      {"missing continuation", "\xC3(", 0, 0, false},
      {"cut off at the end", "\xE2\x82", 0, 0, false},
  };
  for (const SequenceCase& c : cases) {
    uint32_t code = 0;
    const int length = readUtf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), code);
    EXPECT_EQ(length, c.length) << c.what;
    if (length > 0) {
      EXPECT_EQ(code, c.code) << c.what;
      EXPECT_EQ(isShortestScalar(code, length), c.wellFormed) << c.what;
    }
    // Each case's bytes hold one sequence (plus ASCII), so the whole text is
    // well-formed exactly when that sequence is.
    EXPECT_EQ(isWellFormedUtf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.wellFormed)
        << c.what;
  }
}

TEST(Utf8, WellFormedTextBecomesUtf16AndOtherTextIsRefused) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  WideChar out[16];
  const int units = wellFormedUtf8ToUtf16(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
  // U+1F600 needs a surrogate pair, so four characters give 5 units; text with an encoded
  // surrogate gives -1.
  ASSERT_EQ(units, 5);
  EXPECT_EQ(std::u16string(out, out + units), std::u16string(u"a\u00E9\u20AC\U0001F600"));

  const std::string broken = "ok\xED\xA0\x80";
  EXPECT_EQ(wellFormedUtf8ToUtf16(reinterpret_cast<const uint8_t*>(broken.data()), broken.size(), out), -1);
}

}  // namespace
