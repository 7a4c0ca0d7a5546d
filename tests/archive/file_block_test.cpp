// File blocks and named sub-blocks as the reader parses them.
#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "common/messages.h"
#include "crypt/crc32.h"
#include "os/os.h"
#include "reader_fixture.h"

namespace {

using FileBlockTest = ReaderTest;

// Copies a zero-terminated WideChar string into a u16string one unit at a time, so that wide names
// can be compared with EXPECT_EQ; a zero first unit gives an empty string.
std::u16string wide(const WideChar* text) {
  std::u16string result;
  for (; *text != 0; text++) result.push_back(static_cast<char16_t>(*text));
  return result;
}

// The stored entry is written with packed and unpacked sizes both equal to the 12 bytes of "hello,
// world" and with no Unicode name, so the wide name stays empty.
TEST_F(FileBlockTest, ReadsTheFieldsOfAStoredFile) {
  FileEntry entry = storedFile("docs\\readme.txt", "hello, world");
  entry.attributes = 0x21;
  entry.hostSystem = 2;
  auto reader = readFirst(entry);
  const FileBlock& block = reader->fileBlock;
  EXPECT_EQ(reader->blockType, kBlockFile);
  EXPECT_STREQ(block.fileName, "docs\\readme.txt");
  EXPECT_EQ(block.fileNameW[0], 0);
  EXPECT_EQ(block.fullPackedSize, 12u);
  EXPECT_EQ(block.fullUnpackedSize, 12u);
  EXPECT_EQ(block.dataCrc, crc32Of("hello, world", 12));
  EXPECT_EQ(block.attributes, 0x21u);
  EXPECT_EQ(block.method, kMethodStored);
  EXPECT_EQ(block.unpackVersion, kDefaultUnpackVersion);
  // The date and time checked here are never set on the entry, so they come from what storedFile
  // writes by default; the extended times stay unset because none is given.
  EXPECT_EQ(block.modified.year, 2021u);
  EXPECT_EQ(block.modified.month, 6u);
  EXPECT_EQ(block.modified.day, 15u);
  EXPECT_EQ(block.modified.hour, 10u);
  EXPECT_EQ(block.modified.minute, 30u);
  EXPECT_FALSE(block.created.isSet());
  EXPECT_FALSE(block.accessed.isSet());
  EXPECT_FALSE(block.archived.isSet());
  // The data area follows the header directly, so the next block starts at the block start plus
  // the header size plus the 12 packed bytes.
  EXPECT_EQ(reader->nextBlockStart, reader->blockStart + block.size + 12);
  EXPECT_FALSE(reader->brokenHeader);

  // Only the end block follows the file: the first read after skipping finds it, and a read past
  // it returns 0 without any message.
  reader->skipBlock();
  ASSERT_NE(reader->readBlock(), 0);
  EXPECT_EQ(reader->blockType, kBlockEnd);
  reader->skipBlock();
  EXPECT_EQ(reader->readBlock(), 0);
  EXPECT_TRUE(ui.errors.empty());
}

// For the unknown-size marker the reader stores a low word of 0 and a high word of 0x7FFFFFFF; the
// full size is high shifted left by 32 plus low, so 0x7FFFFFFF << 32 = 0x7FFFFFFF00000000.
TEST_F(FileBlockTest, AnUnrecordedUnpackedSizeBecomesTheLargestKnownSize) {
  FileEntry entry = storedFile("stream.bin", "abc");
  entry.unpackedSize = kUnknownUnpackedSize;
  auto reader = readFirst(entry);
  EXPECT_EQ(reader->fileBlock.unpackedSize, 0u);
  EXPECT_EQ(reader->fileBlock.unpackedSizeHigh, 0x7FFFFFFFu);
  EXPECT_EQ(reader->fileBlock.fullUnpackedSize, 0x7FFFFFFF00000000u);
}

// The header claims 64-bit sizes although only five data bytes follow, so the next block start
// points far beyond the end of the file.
TEST_F(FileBlockTest, SixtyFourBitSizesReachPastTheEndOfAShortArchive) {
  FileEntry entry = storedFile("big.bin", "short");
  entry.packedSize = 0x123456789u;
  entry.unpackedSize = 0x200000000u;
  auto reader = readFirst(entry);
  const FileBlock& block = reader->fileBlock;
  // 0x123456789 splits into a high word of 1 and a low word of 0x23456789, and the full size joins
  // them back.
  EXPECT_EQ(block.packedSizeHigh, 1u);
  EXPECT_EQ(block.fullPackedSize, 0x123456789u);
  EXPECT_EQ(block.fullUnpackedSize, 0x200000000u);
  EXPECT_EQ(reader->nextBlockStart, reader->blockStart + block.size + 0x123456789);

  // Skipping to that start and reading there runs out of archive: one "Unexpected end of archive"
  // message and a warning exit code, not a damaged one.
  reader->skipBlock();
  EXPECT_EQ(reader->readBlock(), 0);
  EXPECT_EQ(ui.errors, std::vector<std::string>{"Unexpected end of archive"});
  EXPECT_EQ(errorState().code(), kExitWarning);
}

TEST_F(FileBlockTest, ANextBlockThatIsNotFurtherOnIsACorruptHeader) {
  FileEntry entry = storedFile("wrap.bin", "x");
  entry.packedSize = 0xFFFFFFFFFFFFFF00u;
  auto reader = open(archiveWith([&](ArchiveWriter& w) { w.file(entry); }));
  // Recognition has already read up to this file block, so its reports are cleared and the checks
  // below see only this read.
  forgetRecognition();
  EXPECT_EQ(reader->readBlock(), 0);
  EXPECT_TRUE(reader->brokenHeader);
  EXPECT_EQ(ui.errors, std::vector<std::string>{"The file \"???\" header is corrupt"});
  EXPECT_EQ(errorState().code(), kExitDamaged);
  // The wrapped position is past the end: skipping there neither fails the
  // seek (which would end the process) nor goes back to read a block again.
  reader->skipBlock();
  EXPECT_EQ(reader->tell(), reader->length());
  EXPECT_EQ(reader->readBlock(), 0);
  // The further read leaves the exit code at damaged.
  EXPECT_EQ(errorState().code(), kExitDamaged);
}

TEST_F(FileBlockTest, AWrappingBlockWhereTheMainBlockBelongsIsADamagedArchive) {
  // The block after the marker is not a main block and its packed size wraps
  // the next position below zero; recognition must still come back.
  FileEntry entry = storedFile("wrap.bin", "x");
  entry.packedSize = 0xFFFF000000000000u;
  std::vector<uint8_t> bytes = archiveWith([&](ArchiveWriter& w) { w.file(entry); });
  // archiveWith writes a 13-byte main block for a default MainEntry (the size RecognizeTest
  // checks), and that block starts right after the 7-byte marker.
  const size_t mainBlockSize = 13;
  // Erasing bytes 7 to 19 leaves the file block directly after the marker, where recognition
  // expects the main block.
  bytes.erase(bytes.begin() + 7, bytes.begin() + 7 + mainBlockSize);
  // A bare reader is opened without recognition so that recognize can be called and its result
  // checked directly.
  ArchiveReader reader;
  ASSERT_TRUE(reader.open(save(bytes).c_str(), nullptr, false, false));
  // recognize returns false, and both brokenHeader and the damaged exit code stay set.
  EXPECT_FALSE(reader.recognize(false));
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_EQ(errorState().code(), kExitDamaged);
}

// Each case writes an empty stored entry with the given directory flags, unpack version,
// attributes and host, then checks what the reader makes of them before and after
// normalizeAttributes.
TEST_F(FileBlockTest, DirectoriesAndAttributes) {
  struct Case {
    const char* what;
    bool directoryFlags;
    uint8_t unpackVersion;
    uint32_t attributes;
    uint8_t hostSystem;
    bool directory;
    uint32_t attributesRead;
    uint32_t attributesNormalized;
    bool volumeLabel;
  };
  // Across the cases: the directory flags make a directory whatever the attributes. The folder
  // attribute 0x10 counts for version 15 but not for 20. Host 3 keeps its attributes on reading
  // and normalizes them to 0x20 for a file or 0x10 for a folder. Hosts 6 and 7 already read as
  // 0x20 or 0x10. Attribute 0x08 is a volume label only on host 0.
  const Case cases[] = {
      {"flags make a directory whatever the attributes", true, 29, 0x20, 2, true, 0x20, 0x20, false},
      {"an old version with the folder attribute", false, 15, 0x10, 0, true, 0x10, 0x10, false},
      {"a current version with the folder attribute", false, 20, 0x10, 2, false, 0x10, 0x10, false},
      {"a Unix file", false, 29, 0x81A4, 3, false, 0x81A4, 0x20, false},
      {"a Unix folder", true, 29, 0x41ED, 3, true, 0x41ED, 0x10, false},
      {"a host of 6 or more at once", false, 29, 0x81A4, 6, false, 0x20, 0x20, false},
      {"a host of 6 or more, folder", true, 29, 0x41ED, 7, true, 0x10, 0x10, false},
      {"a DOS volume label", false, 29, 0x08, 0, false, 0x08, 0x08, true},
      {"attribute 0x08 of a Unix host is no label", false, 29, 0x08, 3, false, 0x08, 0x20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileEntry entry = storedFile("entry", "");
    entry.directory = c.directoryFlags;
    entry.unpackVersion = c.unpackVersion;
    entry.attributes = c.attributes;
    entry.hostSystem = c.hostSystem;
    auto reader = readFirst(entry);
    EXPECT_EQ(reader->isDirectory(), c.directory);
    EXPECT_EQ(reader->fileBlock.attributes, c.attributesRead);
    EXPECT_EQ(reader->isVolumeLabel(), c.volumeLabel);
    // normalizeAttributes rewrites fileBlock.attributes in place, so the check after it reads the
    // same field again.
    reader->normalizeAttributes();
    EXPECT_EQ(reader->fileBlock.attributes, c.attributesNormalized);
  }
}

// The narrow and the wide name both mix forward and back slashes, and every slash comes back as a
// backslash in both forms.
TEST_F(FileBlockTest, BothSlashesBecomeBackslashes) {
  FileEntry entry = storedFile("a/b\\c/d.txt", "");
  entry.unicodeName = u"a/b\\c/d.txt";
  auto reader = readFirst(entry);
  EXPECT_STREQ(reader->fileBlock.fileName, "a\\b\\c\\d.txt");
  EXPECT_EQ(wide(reader->fileBlock.fileNameW), u"a\\b\\c\\d.txt");
}

// Each case checks the wide name and whether the Unicode flag survives reading; it checks the
// narrow name only where one is expected.
TEST_F(FileBlockTest, UnicodeNames) {
  struct Case {
    const char* what;
    FileEntry entry;
    std::string narrow;
    std::u16string wideName;
    bool unicodeFlag;
  };
  // This entry has no narrow name, only a UTF-8 Unicode name, so only its wide name is compared.
  FileEntry utf8 = storedFile("", "");
  utf8.unicodeName = u"caf\u00E9\u4E2D.txt";
  utf8.unicodeForm = UnicodeForm::kUtf8;
  FileEntry readme = storedFile("", "");
  // The name field is given as raw bytes with the Unicode flag set, and the case expects
  // "Readme.txt" for both the narrow and the wide name.
  readme.nameField = std::vector<uint8_t>{'R', 'e', 'a', 'd', 'm', 'e', '.', 't', 'x', 't', 0x00, 0x01, 0xC0, 0x08};
  readme.flags = kFileUnicodeName;
  // Both a narrow name holding byte 0x81 and a wide name are written, and the case expects each
  // back as written.
  FileEntry encoded = storedFile("Z\x81rich.txt", "");
  encoded.unicodeName = u"Z\u00FCrich\u0416.txt";
  FileEntry invalidUtf8 = storedFile("", "");
  // The case expects these bytes to decode to nothing; the reader then clears the Unicode flag and
  // leaves the wide name empty.
  invalidUtf8.nameField = std::vector<uint8_t>{0xC3, 0x28, 'a'};
  invalidUtf8.flags = kFileUnicodeName;
  // Without the Unicode flag the name is taken only as narrow bytes, and the wide name stays
  // empty.
  FileEntry noFlag = storedFile("plain\x81.txt", "");
  const Case cases[] = {
      {"UTF-8 alone", utf8, "", u"caf\u00E9\u4E2D.txt", true},
      {"the encoded example", readme, "Readme.txt", u"Readme.txt", true},
      {"encoded against the OEM name", encoded, "Z\x81rich.txt", u"Z\u00FCrich\u0416.txt", true},
      {"UTF-8 that decodes to nothing", invalidUtf8, "", u"", false},
      {"no Unicode flag", noFlag, "plain\x81.txt", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reader = readFirst(c.entry);
    EXPECT_EQ(wide(reader->fileBlock.fileNameW), c.wideName);
    EXPECT_EQ((reader->fileBlock.flags & kFileUnicodeName) != 0, c.unicodeFlag);
    // Cases with an empty expected narrow name skip this comparison.
    if (!c.narrow.empty()) EXPECT_EQ(std::string(reader->fileBlock.fileName), c.narrow);
  }
  // Even the name that decodes to nothing reports no error.
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(FileBlockTest, TheNarrowNameOfAUtf8NameIsMadeThroughTheAnsiCodePage) {
  FileEntry entry = storedFile("", "");
  entry.unicodeName = u"Gr\u00FC\u00DFe.txt";
  entry.unicodeForm = UnicodeForm::kUtf8;
  // With only a UTF-8 name written, the narrow fileName is made by converting the wide name, as
  // the expected bytes show.
  auto reader = readFirst(entry);
  // U+00FC and U+00DF are 0x81 and 0xE1 in the OEM code page 437.
  EXPECT_STREQ(reader->fileBlock.fileName, "Gr\x81\xE1" "e.txt");
}

// Names from 1023 to 5000 characters are all cut to 1023, while nameLength keeps the full count.
// The salt after the name still reads as written, so the reader moves past the name field by
// nameLength, not by what it kept.
TEST_F(FileBlockTest, LongNamesAreCutAndTheFieldsAfterThemStillRead) {
  for (size_t length : {1023u, 1500u, 4095u, 5000u}) {
    SCOPED_TRACE(length);
    FileEntry entry = storedFile(std::string(length, 'n'), "data");
    entry.salt = SaltBytes{1, 2, 3, 4, 5, 6, 7, 8};
    auto reader = readFirst(entry);
    EXPECT_EQ(std::string(reader->fileBlock.fileName), std::string(1023, 'n'));
    EXPECT_EQ(reader->fileBlock.nameLength, length);
    EXPECT_EQ(reader->fileBlock.salt[7], 8);
    EXPECT_FALSE(reader->brokenHeader);
  }
  EXPECT_TRUE(ui.errors.empty());
}

// Three extended times are written: modification with three fraction bytes, creation with its own
// DOS time and one fraction byte, and the archive time with no fraction bytes. The access time is
// left out.
TEST_F(FileBlockTest, ExtendedTimes) {
  FileEntry entry = storedFile("t", "");
  entry.modified = TimeGroup{true, true, 3, 0x8E865E, 0};
  // Creation: its own DOS time (2020-01-02 03:04:06), one fraction byte.
  entry.created = TimeGroup{true, false, 1, 0x120000, (40u << 25) | (1u << 21) | (2u << 16) | (3u << 11) | (4u << 5) | 3};
  entry.archived = TimeGroup{true, false, 0, 0, kDefaultDosTime};
  auto reader = readFirst(entry);
  const FileBlock& block = reader->fileBlock;
  // The modification time keeps the file's own DOS time, with minute 30 unchanged, and the checks
  // show one second added to it and the full three-byte fraction.
  EXPECT_EQ(block.modified.fraction, 0x8E865Eu);
  EXPECT_EQ(block.modified.second, 1u);  // the DOS time's 0 plus one
  EXPECT_EQ(block.modified.minute, 30u);
  // A DOS date and time pack year minus 1980 from bit 25 up, then month, day, hour, minute and
  // seconds divided by two; so 40 gives 2020 and the low field 3 gives 6 seconds.
  EXPECT_EQ(block.created.year, 2020u);
  EXPECT_EQ(block.created.second, 6u);
  EXPECT_EQ(block.created.fraction, 0x120000u);
  // No access time was written, so it is unset. The archive time is set even with zero fraction
  // bytes, and its fraction reads as 0.
  EXPECT_FALSE(block.accessed.isSet());
  EXPECT_TRUE(block.archived.isSet());
  EXPECT_EQ(block.archived.fraction, 0u);
  EXPECT_FALSE(reader->brokenHeader);
}

// For flags 0 and kFileParsedCrc alike, four trailing bytes follow the header fields; in both
// cases the header checks out and the modification fraction is still read.
TEST_F(FileBlockTest, TheHeaderCrcCoversTrailingBytesUnlessFlag0x0008) {
  for (uint16_t flags : {uint16_t(0), uint16_t(kFileParsedCrc)}) {
    SCOPED_TRACE(flags);
    FileEntry entry = storedFile("trailing", "x");
    entry.flags = flags;
    entry.trailingBytes = {9, 8, 7, 6};
    entry.modified = TimeGroup{true, false, 2, 0x123400, 0};
    auto reader = readFirst(entry);
    EXPECT_FALSE(reader->brokenHeader);
    EXPECT_EQ(reader->fileBlock.modified.fraction, 0x123400u);
  }
  EXPECT_TRUE(ui.errors.empty());
}

// A file header with a wrong CRC is reported but still returned as a file block with brokenHeader
// set. The exit code is only a warning, and the following file is still read.
TEST_F(FileBlockTest, AFileWithABadHeaderCrcIsReportedAndStillReturned) {
  FileEntry entry = storedFile("damaged\x81.txt", "contents");
  entry.overrides.crc = 0xBEEF;
  auto reader = open(archiveWith([&](ArchiveWriter& w) {
    w.file(entry);
    w.file(storedFile("next.txt", "n"));
  }));
  forgetRecognition();
  ASSERT_NE(reader->readBlock(), 0);
  EXPECT_EQ(reader->blockType, kBlockFile);
  EXPECT_TRUE(reader->brokenHeader);
  // The name is shown in the ANSI code page.
  char ansi[64];
  // The expected message is built with the same OEM-to-ANSI conversion, so the name's 0x81 byte is
  // compared in its converted form.
  os::oemToAnsi("damaged\x81.txt", ansi, sizeof(ansi));
  EXPECT_EQ(ui.errors, std::vector<std::string>{"The file \"" + std::string(ansi) + "\" header is corrupt"});
  EXPECT_EQ(errorState().code(), kExitWarning);
  reader->skipBlock();
  ASSERT_NE(reader->readBlock(), 0);
  EXPECT_STREQ(reader->fileBlock.fileName, "next.txt");
}

TEST_F(FileBlockTest, ADamagedCommentBlockIsRenamedAndNoLongerTheComment) {
  auto reader = open(archiveWith([](ArchiveWriter& w) {
    FileEntry comment = namedSubBlock("CMT", bytesOf("script"));
    comment.overrides.crc = 0x0001;
    w.subBlock(comment);
  }));
  EXPECT_FALSE(reader->hasComment);
  ASSERT_NE(reader->readBlock(), 0);
  EXPECT_STREQ(reader->subBlock.fileName, "CMT- ???");
  EXPECT_EQ(ui.errors.back(), "The file \"CMT- ???\" header is corrupt");
  DynArray<uint8_t> text;
  EXPECT_FALSE(reader->readComment(text));
}

// Each case reads a named sub-block and compares the extra data the reader collected with the
// expected bytes.
TEST_F(FileBlockTest, ExtraDataOfSubBlocks) {
  struct Case {
    const char* what;
    FileEntry entry;
    std::vector<uint8_t> extra;
  };
  // Bytes 1 to 20 make a pattern in which both the order and the end of the extra data show in the
  // comparison.
  std::vector<uint8_t> twenty(20);
  for (int i = 0; i < 20; i++) twenty[i] = static_cast<uint8_t>(i + 1);
  FileEntry salted = namedSubBlock("STM", {1, 2, 3});
  salted.extraData = twenty;
  salted.salt = SaltBytes{9, 9, 9, 9, 9, 9, 9, 9};
  FileEntry large = namedSubBlock("STM", {1});
  large.extraData = {0xA1, 0xA2, 0xA3, 0xA4};
  large.largeSizes = true;
  FileEntry none = namedSubBlock("ACL", {1});
  const Case cases[] = {
      {"a salted block of size 63", salted, twenty},
      // The count ignores the eight bytes of 64-bit sizes: what lies beyond
      // the header reads as zero.
      {"64-bit sizes", large, {0xA1, 0xA2, 0xA3, 0xA4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no extra bytes", none, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reader = readFirst(c.entry, true);
    const FileBlock& block = reader->subBlock;
    // Only the salted case has a header size known in advance: 63 bytes.
    if (&c == &cases[0]) EXPECT_EQ(block.size, 63);
    // extraData is copied into a vector so that it can be compared with the expected bytes.
    EXPECT_EQ(std::vector<uint8_t>(block.extraData.data(), block.extraData.data() + block.extraData.size()), c.extra);
    EXPECT_FALSE(reader->brokenHeader);
  }
}

// The Unicode flag is ignored for sub-blocks: the name keeps its slash and gets no wide form.
TEST_F(FileBlockTest, SubBlockNamesAreTakenAsPlainBytes) {
  FileEntry entry = namedSubBlock("a/b", {});
  entry.flags = kFileUnicodeName;
  auto reader = readFirst(entry, true);
  EXPECT_STREQ(reader->subBlock.fileName, "a/b");
  EXPECT_EQ(reader->subBlock.fileNameW[0], 0);
}

// Each case cuts the recorded header size of a salted "name.txt" entry below its 48 bytes.
TEST_F(FileBlockTest, FieldsOutsideTheHeaderMakeItCorrupt) {
  struct Case {
    const char* what;
    uint16_t size;
  };
  // The header of "name.txt" with a salt is 32 + 8 + 8 = 48 bytes.
  const Case cases[] = {
      {"the head only", 7}, {"cut inside the fixed fields", 20}, {"cut inside the name", 36}, {"just the name", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileEntry entry = storedFile("name.txt", "");
    entry.salt = SaltBytes{1, 1, 1, 1, 1, 1, 1, 1};
    entry.overrides.size = c.size;
    auto reader = open(archiveWith([&](ArchiveWriter& w) { w.file(entry); }));
    forgetRecognition();
    const int read = reader->readBlock();
    if (c.size >= 40) {
      // Only the salt is missing: it reads as zero.
      EXPECT_EQ(read, c.size);
      EXPECT_EQ(reader->fileBlock.salt[0], 0);
      continue;
    }
    EXPECT_EQ(read, 0);
    EXPECT_EQ(ui.errors, std::vector<std::string>{"The file \"???\" header is corrupt"});
    EXPECT_EQ(errorState().code(), kExitDamaged);
  }
}

}  // namespace
