/*
 * Checks the HTML text helpers against fixed cases. The helpers cover spotting HTML, turning plain
 * text into HTML behind a style prefix, stripping HTML back to plain text in place, fallback text,
 * and wrapping a text as a page with an optional UTF-8 head. A last test covers wide text to
 * UTF-8. The local helpers size each output buffer with htmlBufferCapacity and check the length or
 * error code each call returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/html_text.h"

namespace {

// Every plainToHtml result starts with this prefix, even for empty input, as the "" case in
// PlainToHtml shows.
const std::string kStyle = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
// Appears only in pages built with utf8 set, right after the opening html tag.
const std::string kHead = "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";

std::string toHtml(const std::string& text) {
  // A negative length marks a failed conversion, but the string is still read up to the first NUL
  // in the buffer.
  std::vector<char> out(htmlBufferCapacity(static_cast<int>(text.size())));
  const int length = plainToHtml(text.c_str(), out.data(), static_cast<int>(out.size()));
  EXPECT_GE(length, 0);
  return std::string(out.data());
}

std::string toPlain(const std::string& text) {
  std::string copy = text;
  // Source and destination are the same buffer, which only works because the plain result never
  // grows past the input; the next line checks that.
  const int length = htmlToPlain(copy.c_str(), copy.data());  // in place
  EXPECT_LE(length, static_cast<int>(text.size()));
  return copy.c_str();
}

// The expected results here match converting a plain text to HTML and back: a single CRLF turns
// into a space, a doubled one into one CRLF, and HTML input comes out as htmlToPlain gives it.
std::string fallback(const std::string& text) {
  std::vector<char> out(htmlBufferCapacity(static_cast<int>(text.size())));
  EXPECT_GE(htmlFallbackText(text.c_str(), out.data(), static_cast<int>(out.size())), 0);
  return out.data();
}

std::string page(const std::string& text, bool utf8) {
  // Filled with '#' so stray bytes would show; the result is cut to the returned length, not to a
  // terminator.
  std::vector<char> out(htmlBufferCapacity(static_cast<int>(text.size())), '#');
  const int length = buildHtmlPage(text.c_str(), utf8, out.data(), static_cast<int>(out.size()));
  EXPECT_GE(length, 0);
  return std::string(out.data(), length > 0 ? length : 0);
}

TEST(HtmlText, HtmlTest) {
  // A closing tag with at most 17 characters between "</" and ">" counts as HTML: 17 letters pass,
  // 18 do not, and "</ 7 >" passes with three; without a ">" it fails.
  const std::pair<const char*, bool> cases[] = {
      {"a </b> c", true},          {"plain text", false},       {"<b>bold</b", false},
      {"</abcdefghijklmnopq>", true}, {"</abcdefghijklmnopqr>", false}, {"x </", false},
      {"5 </ 7 >", true},          {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHtmlText(c.first), c.second) << c.first;
}

TEST(HtmlText, PlainToHtml) {
  // A lone CRLF is kept, and a run of n CRLFs gives n - 1 <br> tags: two give one, three give two.
  // A run of n spaces becomes one space then n - 1 "&nbsp;". Bare CR and LF pass through.
  const std::pair<std::string, std::string> cases[] = {
      {"First line\r\n\r\nSecond", "First line<br>Second"},
      {"a\r\nb", "a\r\nb"},
      {"a\r\n\r\n\r\nb", "a<br><br>b"},
      {"a  b", "a &nbsp;b"},
      {"a   b", "a &nbsp;&nbsp;b"},
      {" x", " x"},
      {"a\nb\r\rc", "a\nb\r\rc"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toHtml(c.first), kStyle + c.second) << c.first;
}

TEST(HtmlText, PlainToHtmlKeepsWithinItsBuffer) {
  const std::string spaces(1000, ' ');
  std::vector<char> out(htmlBufferCapacity(1000));
  const int length = plainToHtml(spaces.c_str(), out.data(), static_cast<int>(out.size()));
  // Each of the 999 spaces after the first costs six characters for "&nbsp;", so 1000 spaces need
  // the prefix plus 1 + 5994.
  EXPECT_EQ(length, static_cast<int>(kStyle.size()) + 1 + 999 * 6);
  char small[80];
  small[79] = '#';
  // Too small a buffer gives -1, and the byte just past the stated capacity must stay untouched.
  EXPECT_EQ(plainToHtml(spaces.c_str(), small, 79), -1);
  EXPECT_EQ(small[79], '#');
  // The capacity for this many characters would pass the int range at six bytes each, so -1 is
  // returned.
  EXPECT_EQ(htmlBufferCapacity(0x7FFFFFFF / 6), -1);
}

TEST(HtmlText, HtmlToPlain) {
  // Paragraph ends give two CRLFs and <br> in any case gives one. Style contents and any unclosed
  // tag or style drop the rest of the text. Line breaks and space runs collapse to one space. An
  // entity ending in ';' is dropped, while an '&' with no semicolon stays.
  const std::pair<std::string, std::string> cases[] = {
      {"<p>One</p><p>Two</p>", "One\r\n\r\nTwo\r\n\r\n"},
      {"a &amp; b", "a b"},
      {"a<br>b<BR>c", "a\r\nb\r\nc"},
      {"x<STYLE>p{color:red}</style>y", "xy"},
      {"<style>never closed", ""},
      {"text <b unclosed tag", "text "},
      {"line\r\nbreak\nhere", "line break here"},
      {"many     spaces", "many spaces"},
      {"a &nbsp;b", "a b"},
      {"fish & chips", "fish & chips"},
      {"no &entity end", "no &entity end"},
      {"<ul><li>Press <b>Install</b> now.</li></P>", "Press Install now.\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(toPlain(c.first), c.second) << c.first;
}

TEST(HtmlText, FallbackOfPlainText) {
  EXPECT_EQ(fallback("Two lines\r\njoined"), "Two lines joined");
  EXPECT_EQ(fallback("Para\r\n\r\nNext"), "Para\r\nNext");
  EXPECT_EQ(fallback("<p>One</p><p>Two</p>"), "One\r\n\r\nTwo\r\n\r\n");
}

TEST(HtmlText, PageWrapping) {
  EXPECT_EQ(page("<b>x</b>", false), "<html><b>x</b></html>");
  // Leading blanks and an existing html wrapper, in any case, are replaced by one lowercase
  // wrapper.
  EXPECT_EQ(page("  <HTML><b>x</b></html>", false), "<html><b>x</b></html>");
  // A text that is not HTML is converted with the page around it.
  EXPECT_EQ(page("a  b", false), kStyle + "<html>a &nbsp;b</html>");
  // With utf8 set, the page gets a three-byte prefix before the wrapper and kHead inside it.
  EXPECT_EQ(page("<b>x</b>", true), "\xEF\xBB\xBF<html>" + kHead + "<b>x</b></html>");
}

TEST(HtmlText, PageInUtf8) {
  // 0xE9 is e acute in the Western ANSI code page, and the native build
  // reads a byte that is not UTF-8 as Latin-1.
  EXPECT_EQ(page("caf\xE9 </b>", true), "\xEF\xBB\xBF<html>" + kHead + "caf\xC3\xA9 </b></html>");
}

TEST(HtmlText, WideToUtf8) {
  // The surrogate pair comes out as one four-byte sequence, and the unpaired trailing surrogate as
  // the same three bytes as a replacement character. A capacity of 5 cannot hold the result, so -1
  // is returned.
  const std::vector<WideChar> text = {'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xDC00, 'z', 0};
  char out[32];
  const int length = wideToUtf8(text.data(), out, sizeof(out));
  EXPECT_EQ(std::string(out, length), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDz");
  EXPECT_EQ(wideToUtf8(text.data(), out, 5), -1);
}

}  // namespace
