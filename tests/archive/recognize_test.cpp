// Finding the archive in a file: the marker scan and the main block checks.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "common/messages.h"
#include "crypt/crc32.h"
#include "reader_fixture.h"

namespace {

using RecognizeTest = ReaderTest;

// Builds an archive with junkBytes of 0x90 filler before the marker, followed by a main block, one
// stored file and an end block.
std::vector<uint8_t> archiveAfter(size_t junkBytes) {
  ArchiveWriter writer;
  writer.junk(junkBytes, 0x90);
  writer.marker();
  writer.mainBlock();
  writer.file(storedFile("a.txt", "alpha"));
  writer.endBlock();
  return writer.bytes();
}

// Each offset puts the marker that far into the file. When it is found, sfxOffset is that offset,
// the block start is the main block right after the 7-byte marker, and the reader stands past the
// 13-byte main block at offset + 20.
TEST_F(RecognizeTest, FindsTheMarkerAnywhereInsideTheScanWindow) {
  struct Case {
    size_t offset;
    bool found;
  };
  // The first seven bytes are compared directly; the scan then covers file
  // offsets 7 to 0x7FFF6, and only markers lying wholly inside count.
  const Case cases[] = {
      {0, true}, {3, false}, {7, true}, {100000, true}, {0x7FFF0, true}, {0x7FFF1, false}, {0x90000, false},
  };
  // A marker at 0x7FFF0 ends at 0x7FFF6, the last byte scanned; at 0x7FFF1 its last byte lies
  // outside. A marker at 3 is neither at offset 0 nor inside the scan.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ArchiveReader reader;
    ASSERT_TRUE(reader.open(save(archiveAfter(c.offset)).c_str(), nullptr, false, false));
    ASSERT_EQ(reader.recognize(false), c.found);
    if (!c.found) continue;
    EXPECT_EQ(reader.sfxOffset, c.offset);
    EXPECT_EQ(reader.blockStart, static_cast<int64_t>(c.offset + 7));
    EXPECT_EQ(reader.tell(), static_cast<int64_t>(c.offset + 20));
    // readBlock returns the header size of the first file block, which must match the size stored
    // in fileBlock.
    const int headerSize = reader.readBlock();
    ASSERT_EQ(headerSize, reader.fileBlock.size);
    EXPECT_STREQ(reader.fileBlock.fileName, "a.txt");
  }
  EXPECT_TRUE(ui.errors.empty());
}

// With two complete archives in a row, recognition stops at the first marker at offset 50, and
// findBlock finds the first archive's file.
TEST_F(RecognizeTest, TheFirstOfTwoMarkersWins) {
  ArchiveWriter writer;
  writer.junk(50);
  writer.marker();
  writer.mainBlock();
  writer.file(storedFile("first.txt", "1"));
  writer.endBlock();
  writer.junk(10);
  writer.marker();
  writer.mainBlock();
  writer.file(storedFile("second.txt", "2"));
  writer.endBlock();
  auto reader = open(writer.bytes());
  EXPECT_EQ(reader->sfxOffset, 50u);
  ASSERT_NE(reader->findBlock(kBlockFile), 0);
  EXPECT_STREQ(reader->fileBlock.fileName, "first.txt");
}

// None of these inputs is recognized, and rejecting them adds no message and leaves the exit code
// at success.
TEST_F(RecognizeTest, FilesThatAreNoArchiveAreRejectedWithoutHeaderMessages) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'V', 'o', 'k'}, std::vector<uint8_t>(70000, 'x'), {'V', 'o', 'k', '!', 0x1A, 0x07}};
  for (const auto& bytes : inputs) {
    ArchiveReader reader;
    ASSERT_TRUE(reader.open(save(bytes).c_str(), nullptr, false, false));
    EXPECT_FALSE(reader.recognize(false)) << bytes.size();
  }
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(errorState().code(), kExitSuccess);
}

// openArchive reports each failure: a missing file with "Cannot open" and its path, and a file
// holding no archive with the unknown-format message, after which the reader is closed.
TEST_F(RecognizeTest, OpenArchiveReportsWhatWentWrong) {
  ArchiveReader missing;
  const std::string missingPath = folder.path("missing.vok");
  EXPECT_FALSE(missing.openArchive(missingPath.c_str(), nullptr));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0], "Cannot open " + missingPath);

  ui.errors.clear();
  ArchiveReader notAnArchive;
  EXPECT_FALSE(notAnArchive.openArchive(save(bytesOf("just text")).c_str(), nullptr));
  EXPECT_FALSE(notAnArchive.isOpen());
  EXPECT_EQ(ui.errors, std::vector<std::string>{"The archive is either in unknown format or damaged"});
}

// Wraps one stored file "a" in an archive with the given main block settings.
std::vector<uint8_t> withMain(const MainEntry& main) {
  return archiveWith([](ArchiveWriter& w) { w.file(storedFile("a", "a")); }, main);
}

// Four broken starts: a main block with a wrong CRC, one whose size of 9 leaves the reserved
// fields outside the header, a file block where the main block belongs, and a marker with nothing
// after it.
TEST_F(RecognizeTest, AMainBlockThatDoesNotCheckOutIsACorruptArchiveHeader) {
  MainEntry badCrc;
  badCrc.overrides.crc = 0x1234;
  MainEntry tooShort;  // the reserved fields lie outside the header
  tooShort.overrides.size = 9;
  ArchiveWriter noMain;  // a file block where the main block belongs
  noMain.marker();
  noMain.file(storedFile("a", "a"));
  noMain.endBlock();
  ArchiveWriter markerOnly;
  markerOnly.marker();

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"bad CRC", withMain(badCrc), {"The archive header is corrupt"}},
      {"too short", withMain(tooShort), {"The file \"???\" header is corrupt", "The archive header is corrupt"}},
      {"no main block", noMain.bytes(), {"The archive header is corrupt"}},
      {"marker only", markerOnly.bytes(), {"The archive header is corrupt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.errors.clear();
    ArchiveReader strict;
    ASSERT_TRUE(strict.open(save(c.bytes).c_str(), nullptr, false, false));
    EXPECT_FALSE(strict.recognize(false));
    // The too-short case first reports the block header itself as corrupt and then the archive
    // header.
    EXPECT_EQ(ui.errors, c.errors);

    // Damaged archives may be allowed (a further volume): then the walk
    // goes on.
    ArchiveReader lenient;
    ASSERT_TRUE(lenient.open(save(c.bytes).c_str(), nullptr, false, false));
    // recognize(true) accepts every one of these cases.
    EXPECT_TRUE(lenient.recognize(true));
  }
}

// Solid and new numbering set the solid state but neither the comment nor the encrypted-header
// state, and the main block is 13 bytes.
TEST_F(RecognizeTest, SetsTheArchiveFlagsFromTheMainBlock) {
  MainEntry main;
  main.flags = kMainSolid | kMainNewNumbering;
  auto reader = open(withMain(main));
  EXPECT_TRUE(reader->solid);
  EXPECT_FALSE(reader->hasComment);
  EXPECT_FALSE(reader->encryptedHeaders);
  EXPECT_EQ(reader->mainBlock.flags, kMainSolid | kMainNewNumbering);
  EXPECT_EQ(reader->mainBlock.size, 13);
}

// The in-header comment flag sets hasComment, and the reserved fields are read from the 13-byte
// main block without any CRC message.
TEST_F(RecognizeTest, AnInHeaderCommentLimitsTheMainBlockToThirteenBytes) {
  MainEntry main;
  main.flags = kMainInHeaderComment;
  main.reserved1 = 0x0102;
  main.reserved2 = 0x03040506;
  main.inHeaderComment = bytesOf("an old comment that is never read");
  const std::vector<uint8_t> bytes = withMain(main);
  auto reader = open(bytes);
  EXPECT_TRUE(reader->hasComment);
  // The writer's CRC covers offsets 2 to 12 only.
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(reader->mainBlock.reserved2, 0x03040506u);
  // The reader stands right after the main block, 7 marker bytes plus its size, and the next block
  // read is file "a".
  EXPECT_EQ(reader->tell(), static_cast<int64_t>(7 + reader->mainBlock.size));
  ASSERT_NE(reader->readBlock(), 0);
  EXPECT_STREQ(reader->fileBlock.fileName, "a");
}

// Version 36 is accepted with a success code. Version 37 makes recognition fail with a warning
// code and no message, though the version is still stored in mainBlock.
TEST_F(RecognizeTest, AnEncryptionVersionAboveThirtySixIsAWarningWithoutMessage) {
  for (int version : {36, 37}) {
    errorState().reset();
    MainEntry main;
    main.flags = kMainEncryptionVersion;
    main.encryptionVersion = static_cast<uint8_t>(version);
    ArchiveReader reader;
    ASSERT_TRUE(reader.open(save(withMain(main)).c_str(), nullptr, false, false));
    EXPECT_EQ(reader.recognize(false), version == 36);
    EXPECT_EQ(reader.mainBlock.encryptionVersion, version);
    EXPECT_EQ(errorState().code(), version == 36 ? kExitSuccess : kExitWarning);
  }
  EXPECT_TRUE(ui.errors.empty());
}

// A comment that comes after another sub-block but before the first file still sets hasComment.
TEST_F(RecognizeTest, ACommentCountsOnlyBeforeTheFirstFile) {
  auto before = open(archiveWith([](ArchiveWriter& w) {
    w.subBlock(namedSubBlock("ACL", {1, 2}));
    w.comment("script");
    w.file(storedFile("a", "a"));
  }));
  EXPECT_TRUE(before->hasComment);
  // The reader is back at the first block after the main block.
  EXPECT_EQ(before->tell(), 20);
  EXPECT_EQ(before->blockStart, 7);

  // A comment written after the first file is not counted, since recognition stops at that file.
  auto after = open(archiveWith([](ArchiveWriter& w) {
    w.file(storedFile("a", "a"));
    w.comment("script");
  }));
  EXPECT_FALSE(after->hasComment);
}

// requireArchive reports the damaged main block but goes on, and the next block can still be read.
TEST_F(RecognizeTest, RequireArchiveAcceptsADamagedMainBlock) {
  MainEntry badCrc;
  badCrc.overrides.crc = 0x4321;
  ArchiveReader reader;
  ASSERT_TRUE(reader.open(save(withMain(badCrc)).c_str(), nullptr, false, false));
  reader.requireArchive();
  EXPECT_EQ(ui.errors, std::vector<std::string>{"The archive header is corrupt"});
  EXPECT_NE(reader.readBlock(), 0);
}

// On a file holding no archive, requireArchive ends the process with the fatal exit code.
// EXPECT_EXIT runs the block in a child process, so the test itself goes on.
TEST_F(RecognizeTest, RequireArchiveEndsTheProcessOnAFileThatIsNoArchive) {
  const std::string path = save(bytesOf("not a volume"));
  EXPECT_EXIT(
      {
        ArchiveReader reader;
        reader.open(path.c_str(), nullptr, false, false);
        reader.requireArchive();
      },
      testing::ExitedWithCode(kExitFatal), "");
}

}  // namespace
