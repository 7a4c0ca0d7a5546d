// Stepping from block to block, and what ends a walk.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "crypt/crc32.h"
#include "reader_fixture.h"

namespace {

using BlockWalkTest = ReaderTest;

// The long block takes 14 header bytes, its three body bytes among them, plus the 300-byte data
// area that kFlagLongBlock announces.
TEST_F(BlockWalkTest, OtherBlocksAreSkippedWithTheirDataArea) {
  OtherBlock withData;
  withData.type = 0x76;
  withData.flags = kFlagLongBlock;
  withData.body = {1, 2, 3};
  withData.data = std::vector<uint8_t>(300, 0x55);
  // Without the long-block flag only the header is stepped over.
  OtherBlock withoutFlag;
  withoutFlag.type = 0x79;
  withoutFlag.body = {4, 5};
  auto reader = open(archiveWith([&](ArchiveWriter& w) {
    w.block(withData);
    w.block(withoutFlag);
    w.file(storedFile("a", "a"));
  }));
  ASSERT_NE(reader->readBlock(), 0);
  EXPECT_EQ(reader->blockType, 0x76);
  EXPECT_EQ(reader->nextBlockStart, reader->blockStart + 14 + 300);
  reader->skipBlock();
  EXPECT_EQ(walk(*reader), (std::vector<int>{0x79, kBlockFile, kBlockEnd}));
  EXPECT_TRUE(ui.errors.empty());
}

// The comment body is 20 bytes, but only 13 are read. The header CRC covers 11 bytes starting at
// offset 22, just past the CRC field of the block at 20. The next block still starts at 20 + 27,
// the 7 head bytes plus the whole body.
TEST_F(BlockWalkTest, AnOldCommentBlockIsReadForThirteenBytes) {
  OtherBlock comment;
  comment.type = kBlockComment;
  comment.body = bytesOf("0123456789abcdefghij");
  const std::vector<uint8_t> bytes = archiveWith([&](ArchiveWriter& w) { w.block(comment); });
  auto reader = open(bytes);
  EXPECT_EQ(reader->readBlock(), 13);
  EXPECT_EQ(reader->headerCrc, static_cast<uint16_t>(crc32Of(bytes.data() + 22, 11)));
  EXPECT_EQ(reader->nextBlockStart, 20 + 27);
  reader->skipBlock();
  EXPECT_EQ(walk(*reader), std::vector<int>{kBlockEnd});
}

TEST_F(BlockWalkTest, FindBlockStopsAtTheEndBlockUnlessItIsWanted) {
  const std::vector<uint8_t> bytes = archiveWith([](ArchiveWriter& w) {
    w.subBlock(namedSubBlock("ACL", {1}));
    w.file(storedFile("a", "a"));
  });
  auto reader = open(bytes);
  // Passes the ACL sub-block; a second search reaches the end block, returns 0 and leaves it as
  // the current block.
  EXPECT_NE(reader->findBlock(kBlockFile), 0);
  reader->skipBlock();
  EXPECT_EQ(reader->findBlock(kBlockFile), 0);
  EXPECT_EQ(reader->blockType, kBlockEnd);

  auto again = open(bytes);
  // When the end block is the one asked for, it is returned like any other, with its size.
  EXPECT_EQ(again->findBlock(kBlockEnd), again->endBlock.size);
  EXPECT_EQ(again->blockType, kBlockEnd);
}

TEST_F(BlockWalkTest, FindSubBlockPassesFilesAndStopsAtTheEnd) {
  const std::vector<uint8_t> bytes = archiveWith([](ArchiveWriter& w) {
    w.file(storedFile("a", "a"));
    w.subBlock(namedSubBlock("CMTX", {1}));
    w.subBlock(namedSubBlock("STM", {2}));
  });
  auto reader = open(bytes);
  EXPECT_NE(reader->findSubBlock("STM"), 0);
  EXPECT_STREQ(reader->subBlock.fileName, "STM");
  auto again = open(bytes);
  // Names are compared whole: "CMT" does not match the CMTX sub-block, so nothing is found.
  EXPECT_EQ(again->findSubBlock("CMT"), 0);
}

TEST_F(BlockWalkTest, FindBlockPassesManyBlocksWhileKeepingTheWindowAlive) {
  auto reader = open(archiveWith([](ArchiveWriter& w) {
    // 300 empty sub-blocks before the only file, to see the search pass far more than a handful of
    // blocks.
    for (int i = 0; i < 300; i++) w.subBlock(namedSubBlock("ACL", {}));
    w.file(storedFile("last", ""));
  }));
  EXPECT_NE(reader->findBlock(kBlockFile), 0);
  EXPECT_STREQ(reader->fileBlock.fileName, "last");
}

TEST_F(BlockWalkTest, WhatEndsAWalk) {
  struct Case {
    const char* what;
    std::vector<uint8_t> tail;  // appended after a sound file block
    std::vector<std::string> errors;
    int code;
  };
  OtherBlock tiny;
  // A header size of 6, below the minimum of seven.
  tiny.overrides.size = 6;
  ArchiveWriter tinyWriter;
  tinyWriter.block(tiny);
  const Case cases[] = {
      {"the end of the file", {}, {}, kExitSuccess},
      {"a head cut short", {0x12, 0x34, 0x74}, {"The file \"???\" header is corrupt"}, kExitDamaged},
      {"a size below seven", tinyWriter.bytes(), {"The file \"???\" header is corrupt"}, kExitDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    writer.file(storedFile("a", "abc"));
    std::vector<uint8_t> bytes = writer.bytes();
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    auto reader = open(bytes);
    forgetRecognition();
    // In every case the sound file block is still reported before the walk ends.
    EXPECT_EQ(walk(*reader), std::vector<int>{kBlockFile});
    EXPECT_EQ(ui.errors, c.errors);
    EXPECT_EQ(errorState().code(), c.code);
    // The header is marked broken exactly when the tail was reported as damage.
    EXPECT_EQ(reader->brokenHeader, c.code != kExitSuccess);
  }
}

TEST_F(BlockWalkTest, DataReachingPastTheEndIsAnUnexpectedEnd) {
  FileEntry cut = storedFile("cut.bin", "0123456789");
  // The header claims 5000 bytes against the 10 written, so the data runs past the end of the
  // file.
  cut.packedSize = 5000;
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  writer.file(cut);
  auto reader = open(writer.bytes());
  EXPECT_EQ(walk(*reader), std::vector<int>{kBlockFile});
  EXPECT_EQ(ui.errors, std::vector<std::string>{"Unexpected end of archive"});
  // A warning, not damage: the header itself was read whole.
  EXPECT_EQ(errorState().code(), kExitWarning);
  // Nothing else changes: the file stays open, a further read finds nothing.
  EXPECT_TRUE(reader->isOpen());
  EXPECT_EQ(reader->readBlock(), 0);
}

// A small archive cut at every length: each prefix is walked and its
// comment read without a crash or a read outside what the file holds.
TEST_F(BlockWalkTest, EveryTruncationOfASmallArchiveEndsCleanly) {
  // Unicode name, time group and salt give the header optional fields for the cuts to land in.
  FileEntry timed = storedFile("dir/timed.txt", "timed contents");
  timed.unicodeName = u"dir/t\u00EFmed.txt";
  timed.modified = TimeGroup{true, true, 3, 0x8E865E, 0};
  timed.salt = SaltBytes{1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> full = archiveWith([&](ArchiveWriter& w) {
    w.comment("Title=Demo\nSilent=1\n");
    w.file(storedFile("a.txt", "alpha"));
    w.file(timed);
    w.subBlock(namedSubBlock("STM", {1, 2, 3, 4}));
  });
  // Every length from empty to the whole archive, both ends included.
  for (size_t length = 0; length <= full.size(); length++) {
    SCOPED_TRACE(length);
    ArchiveReader reader;
    ASSERT_TRUE(reader.open(save(std::vector<uint8_t>(full.begin(), full.begin() + length)).c_str(), nullptr, false,
                            false));
    if (!reader.recognize(false)) {
      // Recognition may fail only while the marker and main block, 20 bytes, are not whole.
      EXPECT_LT(length, 20u);
      continue;
    }
    DynArray<uint8_t> comment;
    const bool hasText = reader.readComment(comment);
    // The comment sub-block (35 header bytes, 20 data bytes) must be whole.
    EXPECT_EQ(hasText, length >= 20 + 35 + 20);
    if (hasText) EXPECT_EQ(textOf(comment), "Title=Demo\nSilent=1\n");
    int blocks = 0;
    // The cap of 10 stops a runaway loop; a whole archive holds five blocks (comment, two files,
    // STM, end).
    while (reader.readBlock() != 0 && blocks < 10) {
      blocks++;
      reader.skipBlock();
    }
    EXPECT_LE(blocks, 5);
  }
}

}  // namespace
