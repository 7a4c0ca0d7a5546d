/*
 * Tests the translation table for installer texts. Keys are a CRC-32 of the kind, the context and
 * the English text. A raw block is decoded from its escapes and line breaks, and scale entries are
 * parsed. The tests then run MessageTable lookups against a block that is either set directly or
 * found inside an executable written to a TempFolder. Texts without a valid translation fall back
 * to the built-in English ones, which the table gets from the MessageSource given in the fixture
 * constructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/messages.h"
#include "crypt/crc32.h"
#include "frontend/message_table.h"
#include "support/temp_folder.h"

namespace {

class BuiltInSource : public MessageSource {
 public:
  // Cuts the text to capacity - 1 characters and copies the terminator with it, so the buffer gets
  // at most capacity bytes.
  void loadString(int id, char* buffer, int capacity) override {
    std::string text = builtInMessage(id);
    text = text.substr(0, capacity - 1);
    std::copy(text.c_str(), text.c_str() + text.size() + 1, buffer);
  }
};

std::string key(char kind, const char* context, const std::string& text) {
  // messageKey writes eight hex digits and a NUL, hence nine bytes.
  char out[9];
  messageKey(kind, context, text.c_str(), out);
  return out;
}

// Builds one block line in the key="text" form the table parses.
std::string line(const std::string& key, const std::string& text) { return key + "=\"" + text + "\""; }

// The key is the CRC-32 of the kind letter, the context and the text joined with nothing between,
// printed as eight lowercase hex digits; a null context gives the same key as an empty one.
TEST(MessageKeys, CrcOfKindContextAndText) {
  const std::string error = "sError";
  char expected[9];
  snprintf(expected, sizeof(expected), "%08x", crc32Of(error.data(), error.size()));
  EXPECT_EQ(key('s', nullptr, "Error"), expected);
  const std::string label = "$STARTDLG&Destination folder";
  snprintf(expected, sizeof(expected), "%08x", crc32Of(label.data(), label.size()));
  EXPECT_EQ(key('$', "STARTDLG", "&Destination folder"), expected);
  EXPECT_EQ(key('s', nullptr, "x"), key('s', "", "x"));
}

TEST(MessageBlock, DecodesEscapesAndLineBreaks) {
  struct Case {
    std::string raw;
    std::string decoded;
  };
  const Case cases[] = {
      {"a\\nb\\rc\\td\\\"e\\\\f", "a\nb\rc\td\"e\\f"},
      {"x\r\ny\nz\r", "x\f\fy\fz\f"},
      {"keep \\q and \\", "keep \\q and \\"},
      {std::string("cut\0here", 8), "cut"},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.raw.begin(), c.raw.end());
    // The '#' after the raw bytes makes a missing terminator show up in the string read at the
    // next check.
    buffer.push_back('#');
    const int length = decodeMessagesBlock(buffer.data(), static_cast<int>(c.raw.size()));
    EXPECT_EQ(std::string(buffer.data()), c.decoded);
    EXPECT_EQ(length, static_cast<int>(c.decoded.size()));
  }
}

TEST(MessageBlock, ScaleEntries) {
  struct Case {
    const char* entry;
    int horizontal, vertical;
    bool scaled;
  };
  // The entry is horizontal*vertical. Without a '*' both stay 100 and the result is false, and an
  // empty side reads as 0. Digits are read up to the first non-digit, so "90x*1a" gives 90 and 1.
  // True means either value differs from 100.
  const Case cases[] = {{"120*100", 120, 100, true}, {"100*100", 100, 100, false}, {"", 100, 100, false},
                        {"150", 100, 100, false},    {"*80", 0, 80, true},         {"90x*1a", 90, 1, true},
                        {"110*", 110, 0, true}};
  for (const Case& c : cases) {
    int horizontal = -1, vertical = -1;
    EXPECT_EQ(parseScaleEntry(c.entry, &horizontal, &vertical), c.scaled) << c.entry;
    EXPECT_EQ(horizontal, c.horizontal) << c.entry;
    EXPECT_EQ(vertical, c.vertical) << c.entry;
  }
}

class MessageTableTest : public testing::Test {
 protected:
  // The source supplies the English text whenever the block has no usable translation.
  MessageTableTest() { table.setSource(&source); }
  // A file of `before`, the block, `after`.
  std::string writeFile(const std::string& before, const std::string& block, const std::string& after) {
    const std::string bytes = before + block + after;
    return folder.write("setup.exe", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  // Builds the block the way a file holds it: header, then lines each after a separator. It is
  // decoded in place and then handed to the table.
  void setBlock(const std::vector<std::string>& lines, const char* separator = "\r\n") {
    std::string raw = "***messages***";
    for (const std::string& l : lines) raw += separator + l;
    std::vector<char> buffer(raw.begin(), raw.end());
    buffer.push_back(0);
    decodeMessagesBlock(buffer.data(), static_cast<int>(raw.size()));
    table.setBlock(buffer.data());
  }
  std::string dialogText(const char* dialog, const char* text) {
    char out[kDialogTextCapacity];
    // Dialog lookups match keys built with '$' and the dialog name as context.
    table.translate(text, out, kDialogTextCapacity, dialog, kKindDialog);
    return out;
  }

  TempFolder folder;
  BuiltInSource source;
  MessageTable table;
};

TEST_F(MessageTableTest, EnglishWithoutABlock) {
  EXPECT_FALSE(table.hasBlock());
  EXPECT_STREQ(table.text(kMsgError), "Error");
  EXPECT_STREQ(table.text(kMsgExtracting), "Extracting %s");
  // This message has an empty built-in text, so the empty string is the fallback.
  EXPECT_STREQ(table.text(kMsgSeekError), "");
  EXPECT_EQ(dialogText("STARTDLG", "Install"), "Install");
  table.load(folder.path("missing.exe").c_str(), false);
  EXPECT_FALSE(table.hasBlock());
  EXPECT_STREQ(table.text(kMsgClose), "Close");
}

// Duplicate keys keep the first line, missing ones fall back to English, and dialog translations
// apply only under their own dialog name. Escaped quotes in values are decoded, and translate can
// write over its own input.
TEST_F(MessageTableTest, TranslatesMessagesAndDialogTexts) {
  setBlock({line(key('s', nullptr, "Error"), "Fehler"),
            line(key('s', nullptr, "Extracting %s"), "Entpacke %s"),
            line(key('$', "STARTDLG", "&Destination folder"), "&Zielordner"),
            line(key('$', "STARTDLG", "Install"), "Installieren \\\"jetzt\\\""),
            line(key('s', nullptr, "Close"), "first wins"), line(key('s', nullptr, "Close"), "second")});
  EXPECT_STREQ(table.text(kMsgError), "Fehler");
  EXPECT_STREQ(table.text(kMsgExtracting), "Entpacke %s");
  EXPECT_STREQ(table.text(kMsgClose), "first wins");
  EXPECT_STREQ(table.text(kMsgBytes), "bytes");
  EXPECT_EQ(dialogText("STARTDLG", "&Destination folder"), "&Zielordner");
  EXPECT_EQ(dialogText("LICENSEDLG", "&Destination folder"), "&Destination folder");
  EXPECT_EQ(dialogText("STARTDLG", "Install"), "Installieren \"jetzt\"");
  // In place.
  char text[kMessageCapacity] = "Error";
  table.translate(text, text, kMessageCapacity, nullptr, kKindMessage);
  EXPECT_STREQ(text, "Fehler");
}

// A message translation is used only if its format specifiers match the English ones. "%%" is not
// a specifier, so "100%% kaputt: %s" matches one %s, and the order of text around the specifier
// may change. Extra, missing or different specifiers are rejected, and so are flags as in "%-20s"
// and a lone trailing '%'.
TEST_F(MessageTableTest, MessageTranslationMustKeepTheFormatSpecifiers) {
  setBlock({line(key('s', nullptr, "Extracting %s"), "Entpacke %s von %s"),
            line(key('s', nullptr, "Skipping %s"), "%n"),
            line(key('s', nullptr, "Cannot open %s"), "100%% kaputt: %s"),
            line(key('s', nullptr, "Error"), "Fehler %x"),
            line(key('s', nullptr, "Unknown method in %s"), "Methode in %-20s"),
            line(key('s', nullptr, "Cannot create %s"), "%s nicht erstellt"),
            line(key('s', nullptr, "bytes"), "Bytes %"),
            line(key('$', "STARTDLG", "Install"), "%s %s")});
  EXPECT_STREQ(table.text(kMsgExtracting), "Extracting %s");
  EXPECT_STREQ(table.text(kMsgSkipping), "Skipping %s");
  EXPECT_STREQ(table.text(kMsgCannotOpen), "100%% kaputt: %s");
  EXPECT_STREQ(table.text(kMsgError), "Error");
  EXPECT_STREQ(table.text(kMsgUnknownMethod), "Unknown method in %s");
  EXPECT_STREQ(table.text(kMsgCannotCreate), "%s nicht erstellt");
  EXPECT_STREQ(table.text(kMsgBytes), "bytes");
  // Dialog texts are shown, never used as formats.
  EXPECT_EQ(dialogText("STARTDLG", "Install"), "%s %s");
}

TEST_F(MessageTableTest, LineLimitsAndBrokenLines) {
  const std::string k = key('s', nullptr, "Error");
  // Without a closing quote the line keeps its separator.
  setBlock({k + "=\"no closing quote", "next line"});
  // The unclosed value runs to the line end and keeps the form feed that stood for the line break.
  EXPECT_STREQ(table.text(kMsgError), "no closing quote\f");
  // A message is cut to its buffer, a dialog text to its own.
  setBlock({line(key('$', "D", "T"), std::string(2000, 'd')), line(k, std::string(600, 'm')), "end"});
  // Messages are cut to 255 characters and dialog texts to 1023, yet a dialog text on the block's
  // last line is cut to 255.
  EXPECT_EQ(std::string(table.text(kMsgError)), std::string(255, 'm'));
  EXPECT_EQ(dialogText("D", "T"), std::string(1023, 'd'));
  // The block's last line gives at most 255 characters.
  setBlock({line(key('$', "D", "T"), std::string(2000, 'd'))});
  EXPECT_EQ(dialogText("D", "T"), std::string(255, 'd'));
  // Lines that are not key="text" are ignored, as is a key with a space.
  setBlock({k + "= \"x\"", k.substr(0, 7) + "=\"x\"", " " + k + "=\"x\"", k.substr(0, 8)});
  EXPECT_STREQ(table.text(kMsgError), "Error");
  // Separated by bare carriage returns or line feeds too.
  setBlock({"junk", line(k, "Fehler")}, "\r");
  EXPECT_STREQ(table.text(kMsgError), "Fehler");
}

// text returns one of eight buffers in turn, so the ninth call writes over the first result while
// the caller still holds its pointer.
TEST_F(MessageTableTest, RingOfEightBuffers) {
  const char* first = table.text(kMsgError);
  std::vector<const char*> texts;
  for (int i = 0; i < 7; i++) texts.push_back(table.text(kMsgClose));
  EXPECT_STREQ(first, "Error");
  const char* ninth = table.text(kMsgBytes);
  EXPECT_EQ(ninth, first);
  EXPECT_STREQ(first, "bytes");
}

TEST_F(MessageTableTest, FindsTheBlockInTheFile) {
  const std::string block = "***messages*****\r\n" + line(key('s', nullptr, "Error"), "Erreur") + "\r\n";
  const std::string archive = std::string("Vok!\x1a\x07\x00", 7) + "archive data";
  struct Case {
    size_t before;
    bool found;
  };
  // Across chunk borders, at the end of the 64th chunk, and past it.
  const Case cases[] = {{0, true},     {100, true},    {8180, true},   {8192 - 16, true},
                        {8192 - 5, true}, {20000, true}, {64 * 8176 - 16, true}, {64 * 8176 + 100, false}};
  // The 16-character header straddles the first 8192-byte border at offsets 8192 - 16 and 8192 -
  // 5. At 64 * 8176 - 16 it ends exactly at byte 64 * 8176 and is still found, while a block 100
  // bytes past that offset is not.
  for (const Case& c : cases) {
    std::string before(c.before, 'p');
    const std::string path = writeFile(before, block, archive);
    table.load(path.c_str(), false);
    EXPECT_EQ(table.hasBlock(), c.found) << c.before;
    EXPECT_STREQ(table.text(kMsgError), c.found ? "Erreur" : "Error") << c.before;
  }
}

TEST_F(MessageTableTest, BlockBehindTheArchiveIsNeverFound) {
  const std::string block = "***messages**\n" + line(key('s', nullptr, "Error"), "Erreur") + "\n";
  // The block sits after the archive's signature bytes, and a block placed there is expected never
  // to be found.
  const std::string path = writeFile("stub " + std::string("Vok!\x1a\x07\x00", 7) + " archive ", block, "");
  table.load(path.c_str(), false);
  EXPECT_FALSE(table.hasBlock());
  EXPECT_STREQ(table.text(kMsgError), "Error");
}

TEST_F(MessageTableTest, BlockEndsAtNulAndAtItsLimit) {
  const std::string k = key('s', nullptr, "Error");
  // The NUL ends the block, so the line after it is never parsed and Error keeps its English text.
  std::string path = writeFile("", "***messages**\n" + line(key('s', nullptr, "Close"), "Fermer") + std::string(1, '\0') +
                                       "\n" + line(k, "Erreur"), "");
  table.load(path.c_str(), false);
  EXPECT_STREQ(table.text(kMsgClose), "Fermer");
  EXPECT_STREQ(table.text(kMsgError), "Error");
  // A line past the first 65,536 bytes is not read.
  path = writeFile("", "***messages**\n" + std::string(70000, 'x') + "\n" + line(k, "Erreur"), "");
  table.load(path.c_str(), false);
  EXPECT_EQ(table.blockLength(), kMessagesBlockLimit);
  EXPECT_STREQ(table.text(kMsgError), "Error");
}

TEST_F(MessageTableTest, RightToLeft) {
  // A '$' entry with context and text "LTR" translated as "RTL" turns on right-to-left; the second
  // argument of load turns it on regardless.
  std::string path = writeFile("", "***messages**\n" + line(key('$', "LTR", "LTR"), "RTL"), "");
  table.load(path.c_str(), false);
  EXPECT_TRUE(table.rightToLeft());
  path = writeFile("", "***messages**\n" + line(key('$', "LTR", "LTR"), "LTR"), "");
  table.load(path.c_str(), false);
  EXPECT_FALSE(table.rightToLeft());
  table.load(path.c_str(), true);
  EXPECT_TRUE(table.rightToLeft());
}

TEST_F(MessageTableTest, DialogScaleEntry) {
  // A dialog's scale entry is the '$' key of that dialog with an empty text; a dialog without one
  // gives false.
  setBlock({line(key('$', "STARTDLG", ""), "120*100")});
  int horizontal = 0, vertical = 0;
  EXPECT_TRUE(table.dialogScale("STARTDLG", &horizontal, &vertical));
  EXPECT_EQ(horizontal, 120);
  EXPECT_EQ(vertical, 100);
  EXPECT_FALSE(table.dialogScale("LICENSEDLG", &horizontal, &vertical));
}

}  // namespace
