// Archives from the writer read by the archive reader: every form the
// writer builds must come back as the records it was built from.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "pack/archive_writer.h"
#include "support/recording_front_end.h"

namespace {

// Each test writes its archive to a temporary file named after the test, and TearDown removes it.
// Errors go to frontEnd_, which ScopedFrontEnd installs for the test's lifetime; scope_ is
// declared after frontEnd_, so it is built after it and destroyed before it.
class ReaderRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = (std::filesystem::temp_directory_path() / (std::string("vok_round_trip_") + info->name() + ".vok")).string();
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Writes the archive and opens a reader on it.
  bool open(ArchiveWriter& writer, ArchiveReader& reader) {
    if (!writer.writeFile(path_)) return false;
    return reader.openArchive(path_.c_str(), nullptr);
  }

  std::string path_;
  RecordingFrontEnd frontEnd_;
  ScopedFrontEnd scope_{&frontEnd_};
};

std::u16string wideName(const FileBlock& block) {
  std::u16string name;
  for (int i = 0; block.fileNameW[i] != 0; i++) name += static_cast<char16_t>(block.fileNameW[i]);
  return name;
}

TEST_F(ReaderRoundTrip, FilesAfterAPrefix) {
  ArchiveWriter writer;
  // The 100,000 junk bytes before the marker come back as the reader's sfxOffset.
  writer.junk(100000);
  writer.marker();
  MainEntry main;
  main.flags = kMainSolid;
  writer.mainBlock(main);
  writer.file(directoryEntry("docs"));
  FileEntry big = storedFile("docs\\big.bin", std::string(70000, 'b'));
  // The sizes fit in 32 bits but are written in the large form, and both still read back as
  // 70,000.
  big.largeSizes = true;
  writer.file(big);
  // This name is written with a forward slash, and the reader returns it with a backslash.
  FileEntry unknown = storedFile("docs/unknown", "x");
  // The unknown-size marker reads back as fullUnpackedSize 0x7FFFFFFF00000000.
  unknown.unpackedSize = kUnknownUnpackedSize;
  writer.file(unknown);
  writer.endBlock();

  ArchiveReader reader;
  ASSERT_TRUE(open(writer, reader));
  EXPECT_EQ(reader.sfxOffset, 100000u);
  EXPECT_TRUE(reader.solid);
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_EQ(reader.blockType, kBlockFile);
  EXPECT_TRUE(reader.isDirectory());
  EXPECT_STREQ(reader.fileBlock.fileName, "docs");
  // skipBlock moves past the current block so that the next readBlock starts on the following
  // header.
  reader.skipBlock();
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_STREQ(reader.fileBlock.fileName, "docs\\big.bin");
  EXPECT_EQ(reader.fileBlock.fullUnpackedSize, 70000u);
  EXPECT_EQ(reader.fileBlock.fullPackedSize, 70000u);
  reader.skipBlock();
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_STREQ(reader.fileBlock.fileName, "docs\\unknown");
  EXPECT_EQ(reader.fileBlock.fullUnpackedSize, 0x7FFFFFFF00000000ull);
  reader.skipBlock();
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_EQ(reader.blockType, kBlockEnd);
  EXPECT_FALSE(reader.brokenHeader);
  EXPECT_TRUE(frontEnd_.errors.empty());
}

TEST_F(ReaderRoundTrip, UnicodeNamesAndTimes) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  FileEntry encoded = storedFile("?????.txt", "1");
  encoded.unicodeName = u"\u041F\u0440\u0438\u0432\u0435.txt";
  TimeRecord time;
  time.year = 2019;
  time.month = 12;
  time.day = 31;
  time.hour = 23;
  time.minute = 59;
  time.second = 59;
  // The largest fraction used here round-trips unchanged.
  time.fraction = 9999999;
  setModifiedTime(encoded, time);
  TimeRecord accessed = time;
  accessed.year = 2001;
  // Only accessed and modified are set, so created and archived must read back unset.
  accessed.fraction = 0x120000;
  encoded.accessed = timeGroupFor(accessed);
  writer.file(encoded);
  // The OEM name is empty, so the reader can take this name only from the UTF-8 form, which
  // includes a character outside the basic plane.
  FileEntry utf8 = storedFile("", "2");
  utf8.unicodeName = u"caf\u00E9\U0001F600";
  utf8.unicodeForm = UnicodeForm::kUtf8;
  writer.file(utf8);
  writer.endBlock();

  ArchiveReader reader;
  ASSERT_TRUE(open(writer, reader));
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_EQ(wideName(reader.fileBlock), encoded.unicodeName);
  EXPECT_STREQ(reader.fileBlock.fileName, "?????.txt");
  const TimeRecord& modified = reader.fileBlock.modified;
  EXPECT_EQ(modified.year, 2019u);
  EXPECT_EQ(modified.second, 59u);
  EXPECT_EQ(modified.fraction, 9999999u);
  EXPECT_FALSE(reader.fileBlock.created.isSet());
  EXPECT_EQ(reader.fileBlock.accessed.year, 2001u);
  EXPECT_EQ(reader.fileBlock.accessed.fraction, 0x120000u);
  EXPECT_FALSE(reader.fileBlock.archived.isSet());
  reader.skipBlock();
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_EQ(wideName(reader.fileBlock), utf8.unicodeName);
  EXPECT_FALSE(reader.brokenHeader);
}

TEST_F(ReaderRoundTrip, SubBlocksParsedCrcAndCommentFlag) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  writer.comment("Title=round trip");
  FileEntry acl = namedSubBlock("ACL", {1, 2, 3});
  // This sub-block carries a salt and 20 bytes of extra data, and findSubBlock must return those
  // 20 bytes.
  acl.salt = SaltBytes{};
  acl.extraData = std::vector<uint8_t>(20, 0x5A);
  writer.subBlock(acl);
  FileEntry parsed = storedFile("parsed", "p");
  // The parsed-CRC flag comes with four trailing bytes after the header. The reader must still
  // find the file by name and leave brokenHeader clear.
  parsed.flags = kFileParsedCrc;
  parsed.trailingBytes = {9, 9, 9, 9};
  writer.file(parsed);
  writer.endBlock();

  ArchiveReader reader;
  ASSERT_TRUE(open(writer, reader));
  // hasComment is set while the archive is opened, before any block is read.
  EXPECT_TRUE(reader.hasComment);
  ASSERT_GT(reader.findSubBlock("ACL"), 0);
  EXPECT_EQ(reader.subBlock.extraData.size(), 20);
  // The reader's running header CRC agrees with the CRC stored in the sub-block.
  EXPECT_EQ(reader.headerCrc, reader.subBlock.crc);
  reader.skipBlock();
  ASSERT_GT(reader.findBlock(kBlockFile), 0);
  EXPECT_STREQ(reader.fileBlock.fileName, "parsed");
  EXPECT_FALSE(reader.brokenHeader);
  EXPECT_TRUE(frontEnd_.errors.empty());
}

TEST_F(ReaderRoundTrip, CommentInBothTextForms) {
  // The same comment text is written once as bytes and once as UTF-16, and both must read back as
  // the same bytes.
  for (bool utf16 : {false, true}) {
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    writer.comment("Path=Program\\Tool\nSilent=1", utf16);
    writer.file(storedFile("f", "x"));
    writer.endBlock();

    ArchiveReader reader;
    ASSERT_TRUE(open(writer, reader));
    DynArray<uint8_t> text;
    ASSERT_TRUE(reader.readComment(text)) << utf16;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&text[0]), text.size()), "Path=Program\\Tool\nSilent=1");
    // Each round writes to the same path, so the reader is closed before the next write.
    reader.close();
  }
}

TEST_F(ReaderRoundTrip, EncryptedHeadersWithThePassword) {
  ArchiveWriter writer;
  writer.marker();
  MainEntry main;
  main.flags = kMainEncryptedHeaders | kMainEncryptionVersion;
  main.encryptionVersion = 36;
  // The password and salt are set before mainBlock, so the headers written after it are encrypted.
  writer.setHeaderPassword("secret", SaltBytes{1, 2, 3, 4, 5, 6, 7, 8});
  writer.mainBlock(main);
  writer.file(storedFile("one", "first"));
  writer.file(storedFile("two", "second"));
  writer.endBlock();

  ExtractOptions options;
  // The reader gets the same password through its options, and without it the headers could not be
  // read.
  std::snprintf(options.password, sizeof(options.password), "secret");
  ArchiveReader reader(&options);
  ASSERT_TRUE(open(writer, reader));
  EXPECT_TRUE(reader.encryptedHeaders);
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_STREQ(reader.fileBlock.fileName, "one");
  reader.skipBlock();
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_STREQ(reader.fileBlock.fileName, "two");
  reader.skipBlock();
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_EQ(reader.blockType, kBlockEnd);
  EXPECT_TRUE(frontEnd_.errors.empty());
}

TEST_F(ReaderRoundTrip, WrongCrcIsReportedButTheBlockReturned) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  FileEntry damaged = storedFile("damaged", "d");
  // Overriding the stored CRC with 0 makes the header check fail, while the block itself is still
  // returned.
  damaged.overrides.crc = 0;
  writer.file(damaged);
  writer.endBlock();

  ArchiveReader reader;
  ASSERT_TRUE(open(writer, reader));
  ASSERT_GT(reader.readBlock(), 0);
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_STREQ(reader.fileBlock.fileName, "damaged");
  // Once while the archive is recognized (its look for a comment reads the
  // first blocks), once now.
  ASSERT_EQ(frontEnd_.errors.size(), 2u);
  EXPECT_EQ(frontEnd_.errors[1], frontEnd_.errors[0]);
  EXPECT_NE(frontEnd_.errors[1].find("damaged"), std::string::npos);
}

}  // namespace
