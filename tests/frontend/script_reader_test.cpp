/*
 * These tests cover the script reader. readLine takes one line at a time, splits it at the first
 * equals sign and expands the value through the host. nextField cuts a value into comma-separated
 * fields, honouring quotes. readTextBlock gathers a braced block into one allocated CRLF-joined
 * text, and unescape rewrites backslash sequences in place. The helpers readAll and splitFields
 * call these functions the way their callers do: each returned position is fed back in, either
 * until readLine returns null or for a fixed number of fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/memory.h"
#include "fake_script_host.h"
#include "frontend/script_reader.h"

namespace {

// Line holds one readLine result copied out of the reusable buffers, so later calls cannot
// overwrite it.
struct Line {
  std::string keyword;
  std::string value;
  bool hadEquals;
  bool truncated;
};

// readLine returns the position after the line it read, or null at the end of the text. A null
// value buffer makes it return whole lines unsplit, and readAll then records an empty value.
std::vector<Line> readAll(const std::string& text, ScriptHost* host = nullptr, bool split = true) {
  std::vector<Line> lines;
  std::vector<char> line(kScriptLineCapacity), value(kScriptLineCapacity);
  const char* position = text.c_str();
  bool truncated = false, hadEquals = false;
  while ((position = readLine(position, line.data(), split ? value.data() : nullptr, kScriptLineCapacity,
                              &truncated, &hadEquals, host)) != nullptr)
    lines.push_back({line.data(), split ? value.data() : "", hadEquals, truncated});
  return lines;
}

std::vector<std::string> keywords(const std::vector<Line>& lines) {
  std::vector<std::string> result;
  for (const Line& line : lines) result.push_back(line.keyword);
  return result;
}

TEST(ScriptLines, LineEnds) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(keywords(readAll("a\nb\r\nc")), (Words{"a", "b", "c"}));
  EXPECT_EQ(keywords(readAll("a\n\nb\n")), (Words{"a", "", "b"}));
  // A carriage return takes the character after it, whatever it is.
  EXPECT_EQ(keywords(readAll("a\rxb\r\r\nc")), (Words{"a", "b", "", "c"}));
  // A trailing carriage return ends the last line without adding an empty one.
  EXPECT_EQ(keywords(readAll("a\r")), (Words{"a"}));
  EXPECT_EQ(keywords(readAll("")), Words{});
  // Empty text gives no lines, but a lone line break gives one empty line.
  EXPECT_EQ(keywords(readAll("\n")), (Words{""}));
}

TEST(ScriptLines, SplitAtFirstEqualsWithoutTrimming) {
  // Spaces around the equals sign stay in both keyword and value. That is why findKeyword later
  // rejects "Title ".
  const std::vector<Line> lines = readAll("Title = x\nPath=a=b\nremark\nText=\n=v");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].keyword, "Title ");
  EXPECT_EQ(lines[0].value, " x");
  EXPECT_EQ(lines[1].keyword, "Path");
  EXPECT_EQ(lines[1].value, "a=b");
  EXPECT_EQ(lines[2].keyword, "remark");
  EXPECT_FALSE(lines[2].hadEquals);
  EXPECT_TRUE(lines[3].hadEquals);
  EXPECT_EQ(lines[3].value, "");
  EXPECT_EQ(lines[4].keyword, "");
  EXPECT_EQ(lines[4].value, "v");
}

TEST(ScriptLines, WholeLinesWithoutValueBuffer) {
  FakeScriptHost host;
  host.environment["X"] = "expanded";
  // Without a value buffer the line is neither split nor expanded, and hadEquals stays false.
  const std::vector<Line> lines = readAll("Text=%X%\n", &host, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].keyword, "Text=%X%");
  EXPECT_FALSE(lines[0].hadEquals);
}

TEST(ScriptLines, LongLinesAreCutAndGoOn) {
  // exact fills the line buffer, leaving room only for the terminator, so it is not cut.
  const std::string exact(kScriptLineCapacity - 1, 'k');
  std::vector<Line> lines = readAll(exact + "\nnext");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0].truncated);
  EXPECT_EQ(lines[0].keyword, exact);

  // One character more and the first kScriptLineCapacity - 1 characters come back marked
  // truncated. The rest, "tail=1", is read as a line of its own and split as usual.
  lines = readAll(exact + "tail=1\nnext");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].truncated);
  EXPECT_EQ(lines[0].keyword.size(), exact.size());
  EXPECT_EQ(lines[1].keyword, "tail");
  EXPECT_EQ(lines[1].value, "1");
  EXPECT_FALSE(lines[1].truncated);
  EXPECT_EQ(lines[2].keyword, "next");

  // The limit is the whole line, keyword and value together.
  lines = readAll("Text=" + std::string(10000, 'v'));
  ASSERT_EQ(lines.size(), 3u);
  // The value gets what is left of the buffer after the five characters of "Text=" and the
  // terminator.
  EXPECT_EQ(lines[0].value.size(), static_cast<size_t>(kScriptLineCapacity - 1 - 5));
}

TEST(ScriptLines, ValuesAreExpandedWithinTheirBuffer) {
  FakeScriptHost host;
  host.environment["sfxname"] = "C:\\setup.exe";
  host.environment["BIG"] = std::string(3000, 'b');
  std::vector<Line> lines = readAll("Setup=%sfxname% /x\nText=%BIG%%BIG%\nText=%BIG%", &host);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].value, "C:\\setup.exe /x");
  // An expansion that does not fit leaves the value as written.
  EXPECT_EQ(lines[1].value, "%BIG%%BIG%");
  // A single 3000-character expansion fits, while two of them did not.
  EXPECT_EQ(lines[2].value, std::string(3000, 'b'));
}

struct FieldCase {
  const char* value;
  std::vector<std::string> fields;
};

// The fields after the value runs out come back empty, which is why short values pad to six
// entries.
std::vector<std::string> splitFields(const char* value, int count = 6, int capacity = kScriptLineCapacity) {
  std::vector<std::string> fields;
  std::vector<char> field(capacity);
  const char* position = value;
  for (int i = 0; i < count; i++) {
    position = nextField(position, field.data(), capacity);
    fields.push_back(field.data());
  }
  return fields;
}

TEST(ScriptFields, SplitTable) {
  // In these cases spaces and tabs after a comma are skipped, while trailing ones stay ("b ").
  // Quotes keep commas inside a field and are dropped wherever they stand ("x\"y\"z" gives "xyz").
  // A doubled quote gives one literal quote. An unclosed quote is kept as a character and does not
  // protect the comma after it. Only six fields are read, so "g" and "h" are never reached.
  const FieldCase cases[] = {
      {"a, b ,\"c,d\",\"\"say hi\"\",\"\"", {"a", "b ", "c,d", "\"say hi\"", "", ""}},
      {"", {"", "", "", "", "", ""}},
      {" x,\t\t y", {" x", "y", "", "", "", ""}},
      {"\"unbalanced, quote", {"\"unbalanced", "quote", "", "", "", ""}},
      {"\"\",b", {"", "b", "", "", "", ""}},
      {"\"\"x,b", {"\"x", "b", "", "", "", ""}},
      {"a,b,c,d,e,f,g,h", {"a", "b", "c", "d", "e", "f"}},
      {"a,", {"a", "", "", "", "", ""}},
      {"\"a,b\"c,d", {"a,bc", "d", "", "", "", ""}},
      {"x\"y\"z", {"xyz", "", "", "", "", ""}},
      {",,", {"", "", "", "", "", ""}},
  };
  for (const FieldCase& c : cases) EXPECT_EQ(splitFields(c.value), c.fields) << c.value;
}

TEST(ScriptFields, FieldIsCutToItsBuffer) {
  const std::string value = std::string(100, 'x') + ",y";
  const std::vector<std::string> fields = splitFields(value.c_str(), 2, 10);
  // The 100-character field is cut to 9 characters plus the terminator, yet the next call still
  // starts at "y".
  EXPECT_EQ(fields[0], std::string(9, 'x'));
  EXPECT_EQ(fields[1], "y");
  // A null position gives null back.
  EXPECT_EQ(nextField(nullptr, std::vector<char>(4).data(), 4), nullptr);
}

std::string block(const std::string& text) {
  // readTextBlock returns allocated text that must be freed with release; the copy is taken first.
  char* result = readTextBlock(text.c_str());
  EXPECT_NE(result, nullptr);
  std::string copy = result != nullptr ? result : "";
  release(result);
  return copy;
}

TEST(ScriptBlocks, BracesAndLineBreaks) {
  // Each line loses trailing spaces, keeps leading ones and ends in CRLF, and reading stops at the
  // closing brace.
  EXPECT_EQ(block("{\nfirst line   \n  second\n}\nTitle=x"), "first line\r\n  second\r\n");
  // Both opening brace lines at the start are skipped, a later "{" is kept as text, and the line
  // starting with "}" ends the block.
  EXPECT_EQ(block("{\n{\na\n{\n}rest"), "a\r\n{\r\n");
  // Without an opening brace, the text to its end becomes the block.
  EXPECT_EQ(block("no brace\n\nend"), "no brace\r\n\r\nend\r\n");
  // A lone closing brace or empty text gives empty text, not null.
  EXPECT_EQ(block("}"), "");
  EXPECT_EQ(block(""), "");
  // A line of spaces trims to nothing but still gives a line break.
  EXPECT_EQ(block("{\n   \n}"), "\r\n");
  // Block lines are taken as written: no expansion, no split.
  EXPECT_EQ(block("{\nText=%USERNAME%\n}"), "Text=%USERNAME%\r\n");
}

TEST(ScriptBlocks, CutLineJoinsItsRest) {
  const std::string longLine(kScriptLineCapacity + 10, 'z');
  // The reader hands a line longer than its buffer back in pieces. The block joins those pieces
  // with no break between them, so the line comes out whole.
  EXPECT_EQ(block("{\n" + longLine + "\n}"), longLine + "\r\n");
}

TEST(ScriptBlocks, HugeBlockStopsBeforeTheLineThatWouldNotFit) {
  std::string text = "{\n";
  const std::string line(999, 'q');
  for (int i = 0; i < 200; i++) text += line + "\n";
  const std::string result = block(text + "}");
  // Each line takes 1001 characters; the 66th would pass the limit.
  EXPECT_EQ(result.size(), 65u * 1001u);
  EXPECT_LT(result.size(), static_cast<size_t>(kTextBlockCapacity));

  // Cut lines, which bring no line break, fill the block to its limit.
  const std::string joined = block(std::string(200000, 'j'));
  // Pieces of one endless line fill the block to within one line buffer of its capacity, always
  // leaving room for the terminator.
  EXPECT_LE(joined.size() + 1, static_cast<size_t>(kTextBlockCapacity));
  EXPECT_GE(joined.size(), static_cast<size_t>(kTextBlockCapacity - kScriptLineCapacity));
}

TEST(ScriptText, Unescape) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\\nb", "a\nb"}, {"a\\\\nb", "a\\nb"}, {"x\\", "x\\"}, {"\\t\\\"", "\\t\\\""}, {"\\\\\\n", "\\\n"}};
  for (const auto& c : cases) {
    std::string text = c.first;
    unescape(text.data());
    EXPECT_STREQ(text.c_str(), c.second) << c.first;
  }
}

}  // namespace
