// The data areas of named sub-blocks and the archive comment.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/archive_reader.h"
#include "common/resource_limits.h"
#include "crypt/crc32.h"
#include "reader_fixture.h"

namespace {

using CommentTest = ReaderTest;
using SubBlockDataTest = ReaderTest;

// Encodes each UTF-16 unit low byte first, with no byte-order mark and no terminator; u"Hi" gives
// the four bytes 'H', 0, 'i', 0.
std::vector<uint8_t> utf16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// Wraps the data in a named sub-block "CMT". For UTF-16 text the attributes are overwritten with
// kSubBlockUtf16, so the reader has to convert the data rather than return it as it stands.
FileEntry commentBlock(const std::vector<uint8_t>& data, bool isUtf16) {
  FileEntry entry = namedSubBlock("CMT", data);
  if (isUtf16) entry.attributes = kSubBlockUtf16;
  return entry;
}

TEST_F(CommentTest, CommentsInBothForms) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool isUtf16;
    std::string text;
  };
  // "Hi" takes four bytes, so the appended '!' is a fifth byte that is only half a unit; the
  // reader is expected to drop it and return "Hi".
  std::vector<uint8_t> odd = utf16(u"Hi");
  odd.push_back('!');
  // The 8-bit case keeps \xE9 and CR LF unchanged, so 8-bit comments get no conversion at all. The
  // last case builds the string with an explicit length of 3 so that the zero unit really is in
  // the data.
  const Case cases[] = {
      {"8-bit bytes as they stand", bytesOf("Title=\xE9t\xE9\r\nSilent=1"), false, "Title=\xE9t\xE9\r\nSilent=1"},
      {"eleven UTF-16 characters", utf16(u"Hello World"), true, "Hello World"},
      {"an odd last byte is dropped", odd, true, "Hi"},
      {"a zero unit ends the text", utf16(std::u16string(u"A\0B", 3)), true, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A stored file follows the comment block, so the comment is not the last thing in the
    // archive.
    auto reader = open(archiveWith([&](ArchiveWriter& w) {
      w.subBlock(commentBlock(c.data, c.isUtf16));
      w.file(storedFile("a", "a"));
    }));
    // readComment must leave the reader where it was: the position is taken before the call and
    // compared after it.
    const int64_t position = reader->tell();
    DynArray<uint8_t> text;
    ASSERT_TRUE(reader->readComment(text));
    EXPECT_EQ(textOf(text), c.text);
    EXPECT_EQ(reader->tell(), position);
  }
  // None of the four forms counts as an error, the odd byte and the embedded zero included.
  EXPECT_TRUE(ui.errors.empty());
}

// The expected bytes come from os::wideToAnsi on the same wide text, so the check holds whatever
// ANSI code page the machine uses.
TEST_F(CommentTest, NonAsciiUtf16IsConvertedToTheAnsiCodePage) {
  auto reader = open(archiveWith([](ArchiveWriter& w) { w.subBlock(commentBlock(utf16(u"caf\u00E9"), true)); }));
  DynArray<uint8_t> text;
  ASSERT_TRUE(reader->readComment(text));
  char expected[16];
  const WideChar wideText[] = {'c', 'a', 'f', 0xE9, 0};
  ASSERT_TRUE(os::wideToAnsi(wideText, expected, sizeof(expected)));
  EXPECT_EQ(textOf(text), expected);
}

TEST_F(CommentTest, ArchivesWithoutAReadableComment) {
  // An archive whose main entry has kMainInHeaderComment set and carries its own comment text.
  MainEntry inHeader;
  inHeader.flags = kMainInHeaderComment;
  inHeader.inHeaderComment = bytesOf("old style");
  // A comment sub-block with no data at all.
  FileEntry empty = commentBlock({}, false);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool hasComment;
  };
  // hasComment differs between the cases, but readComment fails in every one. With an in-header
  // comment, the comment block written by w.comment is not taken, and an empty block yields no
  // text.
  const Case cases[] = {
      {"no comment at all", archiveWith([](ArchiveWriter& w) { w.file(storedFile("a", "a")); }), false},
      {"an in-header comment, even with a comment block",
       archiveWith([](ArchiveWriter& w) { w.comment("never taken"); }, inHeader), true},
      {"an empty comment", archiveWith([&](ArchiveWriter& w) { w.subBlock(empty); }), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reader = open(c.bytes);
    EXPECT_EQ(reader->hasComment, c.hasComment);
    const int64_t position = reader->tell();
    DynArray<uint8_t> text;
    EXPECT_FALSE(reader->readComment(text));
    // The position is restored on failure as well as on success.
    EXPECT_EQ(reader->tell(), position);
  }
  EXPECT_TRUE(ui.errors.empty());
}

// Reads the first sub-block of an archive holding `entry` and its data.
struct SubBlockRead {
  // The return value of readSubBlockData.
  bool result;
  // The contents of the output array after the call, with the sentinel included when the array was
  // left alone.
  std::vector<uint8_t> data;
  // 1 means the array was not touched; 0 means it was emptied.
  int size;
};

class SubBlockReadTest : public ReaderTest {
 protected:
  // Builds a one-sub-block archive, reads that sub-block's header with readBlock, then reads its
  // data into an array that already holds one 0xEE byte. No output file is given, so the data can
  // only go to the array.
  SubBlockRead readData(const FileEntry& entry, ExtractOptions* options = nullptr) {
    auto reader = open(archiveWith([&](ArchiveWriter& w) { w.subBlock(entry); }), options);
    forgetRecognition();
    EXPECT_NE(reader->readBlock(), 0);
    DynArray<uint8_t> out;
    out.push(0xEE);  // tells whether `out` was touched
    SubBlockRead read;
    read.result = reader->readSubBlockData(&out, nullptr);
    read.data.assign(out.data(), out.data() + out.size());
    read.size = out.size();
    return read;
  }
};

TEST_F(SubBlockReadTest, StoredDataIsCopiedToItsUnpackedSize) {
  const SubBlockRead exact = readData(namedSubBlock("STM", bytesOf("stream data")));
  EXPECT_TRUE(exact.result);
  EXPECT_EQ(exact.data, bytesOf("stream data"));

  // More packed than unpacked bytes: exactly the unpacked size is written.
  FileEntry longer = namedSubBlock("STM", bytesOf("abcd"));
  longer.packedData = bytesOf("abcdefgh");
  const SubBlockRead cut = readData(longer);
  EXPECT_TRUE(cut.result);
  EXPECT_EQ(cut.data, bytesOf("abcd"));
  EXPECT_TRUE(ui.errors.empty());
  // Cutting the data short is not treated as damage.
  EXPECT_EQ(errorState().code(), kExitSuccess);
}

TEST_F(SubBlockReadTest, NoPackedDataLeavesTheOutputAlone) {
  FileEntry entry = namedSubBlock("STM", {});
  // The header claims ten unpacked bytes but nothing is packed. The call still succeeds, and the
  // 0xEE sentinel stays the only element.
  entry.unpackedSize = 10;
  const SubBlockRead read = readData(entry);
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.data, std::vector<uint8_t>{0xEE});
}

// `emptied` tells whether the reader cleared the output array (size 0) or left the sentinel (size
// 1); `code` is the exit code the error state must hold afterwards.
TEST_F(SubBlockReadTest, Failures) {
  struct Case {
    const char* what;
    FileEntry entry;
    int code;
    bool emptied;
  };
  FileEntry badHeader = namedSubBlock("STM", bytesOf("x"));
  // Forces the header CRC to 0x7777 instead of the value computed for the header.
  badHeader.overrides.crc = 0x7777;
  FileEntry badMethod = namedSubBlock("STM", bytesOf("x"));
  badMethod.method = 0x36;
  FileEntry lowMethod = namedSubBlock("STM", bytesOf("x"));
  lowMethod.method = 0x2F;
  FileEntry newVersion = namedSubBlock("STM", bytesOf("x"));
  newVersion.unpackVersion = 37;
  FileEntry badData = namedSubBlock("STM", bytesOf("payload"));
  badData.dataCrc = 0x12345678;
  FileEntry huge = namedSubBlock("STM", bytesOf("tiny"));
  // One byte above the cap, although only four bytes are packed: the size in the header alone
  // decides.
  huge.unpackedSize = kMaxHeldSubBlockData + 1;
  const Case cases[] = {
      // The header CRC warning of the read itself is raised to damaged data.
      {"a header CRC mismatch", badHeader, kExitDamaged, false},
      {"a method above 0x35", badMethod, kExitSuccess, false},
      {"a method below 0x30", lowMethod, kExitSuccess, false},
      {"a version above 36", newVersion, kExitSuccess, false},
      {"a data CRC mismatch", badData, kExitDamaged, true},
      // No comment or descriptor is held past the cap: damaged.
      {"more than the cap on data held in memory", huge, kExitDamaged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SubBlockRead read = readData(c.entry);
    EXPECT_FALSE(read.result);
    // The method and version cases fail without raising the exit code; only the CRC and size cases
    // mark the archive damaged.
    EXPECT_EQ(errorState().code(), c.code);
    EXPECT_EQ(read.size, c.emptied ? 0 : 1);
    // These lines have no built-in text: nothing is shown.
    EXPECT_EQ(ui.errorCount, c.entry.overrides.crc ? 1 : 0);
    // ui is shared by every case, so the count is cleared before the next one.
    ui.errorCount = 0;
  }
}

TEST_F(SubBlockDataTest, DataGoesToAFileWhenOneIsGiven) {
  auto reader = open(archiveWith([](ArchiveWriter& w) {
    w.file(storedFile("a", "a"));
    w.subBlock(namedSubBlock("STM", bytesOf("alternate stream")));
  }));
  // The sub-block lies after a file, so it has to be found by name rather than read as the first
  // block.
  ASSERT_NE(reader->findSubBlock("STM"), 0);
  {
    DiskFile out;
    ASSERT_TRUE(out.create(folder.path("stream.out").c_str(), nullptr));
    // With no array and a file given, the data goes to the file.
    EXPECT_TRUE(reader->readSubBlockData(nullptr, &out));
    // The file is closed inside the inner scope so that its contents are on disk before
    // folder.read checks them.
    out.close();
  }
  EXPECT_EQ(folder.read("stream.out"), bytesOf("alternate stream"));
}

TEST_F(SubBlockReadTest, EncryptedDataNeedsThePassword) {
  FileEntry entry = namedSubBlock("STM", bytesOf("secret stream"));
  entry.password = "pw";
  entry.salt = SaltBytes{8, 7, 6, 5, 4, 3, 2, 1};
  // Without a password the read fails, but the exit code stays at success: a missing password is
  // not damage.
  const SubBlockRead without = readData(entry);
  EXPECT_FALSE(without.result);
  EXPECT_EQ(errorState().code(), kExitSuccess);

  ExtractOptions options;
  // The password is copied into the options' character array, which readData passes to open.
  std::strcpy(options.password, "pw");
  const SubBlockRead with = readData(entry, &options);
  EXPECT_TRUE(with.result);
  EXPECT_EQ(with.data, bytesOf("secret stream"));
}

}  // namespace
