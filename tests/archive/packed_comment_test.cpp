// Comments and other sub-block data packed with the 2.9 method.
#include <gtest/gtest.h>

#include "common/resource_limits.h"
#include "pack/lz_compressor.h"
#include "pack/lz_encoder.h"
#include "reader_fixture.h"

namespace {

using PackedCommentTest = ReaderTest;

// Turns ASCII text into UTF-16 little-endian bytes by following each character with a zero byte,
// so "ab" becomes 'a', 0, 'b', 0.
std::vector<uint8_t> utf16(const std::string& ascii) {
  std::vector<uint8_t> bytes;
  for (char c : ascii) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

// Builds a CMT sub-block whose unpacked data is the text but whose written bytes are the
// compressor's output under method 0x33; the UTF-16 attribute marks the second form.
FileEntry packedComment(const std::vector<uint8_t>& text, bool isUtf16) {
  LzCompressor compressor;
  FileEntry entry = namedSubBlock("CMT", text);
  entry.method = 0x33;
  entry.packedData = compressor.packFile(text, false);
  if (isUtf16) entry.attributes = kSubBlockUtf16;
  return entry;
}

// Two hundred identical lines let the text pack to well under a quarter of its size, which the
// test checks before reading.
std::string script() {
  std::string text = "Title=Packed\r\nText\r\n{\r\n";
  for (int i = 0; i < 200; i++) text += "A line of the installer's text that repeats a lot.\r\n";
  return text + "}\r\n";
}

TEST_F(PackedCommentTest, PackedCommentsAreUnpackedInBothForms) {
  const std::string text = script();
  for (bool isUtf16 : {false, true}) {
    SCOPED_TRACE(isUtf16 ? "UTF-16" : "8-bit");
    const std::vector<uint8_t> data = isUtf16 ? utf16(text) : bytesOf(text);
    const FileEntry entry = packedComment(data, isUtf16);
    ASSERT_LT(entry.packedData->size(), data.size() / 4);  // really packed
    auto reader = open(archiveWith([&](ArchiveWriter& w) {
      w.subBlock(entry);
      w.file(storedFile("a", "a"));
    }));
    DynArray<uint8_t> comment;
    ASSERT_TRUE(reader->readComment(comment));
    EXPECT_EQ(textOf(comment), text);
    EXPECT_EQ(errorState().code(), 0);
  }
}

// In a solid archive the comment is read twice, and both reads must give the whole text; this
// shows that the second read does not start from the first read's decoder state.
TEST_F(PackedCommentTest, EachCommentReadStartsAFreshDecoderEvenInASolidArchive) {
  const std::string text = script();
  MainEntry solid;
  solid.flags = kMainSolid;
  auto reader = open(archiveWith(
      [&](ArchiveWriter& w) {
        w.subBlock(packedComment(bytesOf(text), false));
        w.file(storedFile("a", "a"));
      },
      solid));
  for (int round = 0; round < 2; round++) {
    DynArray<uint8_t> comment;
    ASSERT_TRUE(reader->readComment(comment)) << "read " << round;
    EXPECT_EQ(textOf(comment), text);
  }
}

TEST_F(PackedCommentTest, DamagedPackedDataFailsItsCrcAndEmptiesTheOutput) {
  const std::string text = script();
  FileEntry entry = packedComment(bytesOf(text), false);
  (*entry.packedData)[entry.packedData->size() / 2] ^= 0x55;
  auto reader = open(archiveWith([&](ArchiveWriter& w) {
    w.subBlock(entry);
    w.file(storedFile("a", "a"));
  }));
  DynArray<uint8_t> comment;
  EXPECT_FALSE(reader->readComment(comment));
  // On that failure the output is left empty, with no partial text, and the exit code becomes 3.
  EXPECT_EQ(comment.size(), 0);
  EXPECT_EQ(errorState().code(), 3);
}

// `size` bytes of 'a', packed as one literal and matches of distance 1.
FileEntry longPackedComment(uint32_t size) {
  LzEncoder encoder;
  encoder.beginFile(false);
  encoder.tableSet(LzTableLengths::flat());
  encoder.literal('a');
  uint32_t left = size - 1;
  // Matches are at most 258 long and need at least 3, so a rest under 3 goes out as literals. Size
  // 261 gives one literal, a match of 258 and then two literals.
  while (left >= 3) {
    const uint32_t length = left < 258 ? left : 258;
    encoder.match(length, 1);
    left -= length;
  }
  for (; left > 0; left--) encoder.literal('a');
  encoder.endFile(false);
  FileEntry entry = namedSubBlock("CMT", std::vector<uint8_t>(size, 'a'));
  entry.method = 0x33;
  entry.packedData = encoder.finishFile();
  return entry;
}

// A comment is held in memory: one declaring more than the cap is a damaged
// comment (the memory is not asked for), one at the cap is read.
TEST_F(PackedCommentTest, CommentsPastTheCapAreDamaged) {
  // The cap itself is read in full, and one byte more is refused as damaged. errorState is reset
  // each round so the first round's code does not carry over into the second.
  for (uint32_t size : {kMaxHeldSubBlockData, kMaxHeldSubBlockData + 1}) {
    SCOPED_TRACE(size);
    errorState().reset();
    const FileEntry entry = longPackedComment(size);
    auto reader = open(archiveWith([&](ArchiveWriter& w) {
      w.subBlock(entry);
      w.file(storedFile("a", "a"));
    }));
    DynArray<uint8_t> comment;
    const bool withinCap = size <= kMaxHeldSubBlockData;
    EXPECT_EQ(reader->readComment(comment), withinCap);
    EXPECT_EQ(comment.size(), withinCap ? static_cast<int>(size) : 0);
    EXPECT_EQ(errorState().code(), withinCap ? 0 : kExitDamaged);
  }
}

// A comment with unpack version 37 is refused: readComment returns false.
TEST_F(PackedCommentTest, UnsupportedVersionIsRefused) {
  FileEntry entry = packedComment(bytesOf(script()), false);
  entry.unpackVersion = 37;
  auto reader = open(archiveWith([&](ArchiveWriter& w) {
    w.subBlock(entry);
    w.file(storedFile("a", "a"));
  }));
  DynArray<uint8_t> comment;
  EXPECT_FALSE(reader->readComment(comment));
}

}  // namespace
