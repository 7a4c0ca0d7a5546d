// The writer's output checked byte for byte against archives worked out by
// hand from the block format, so that fixtures do not merely agree with
// the reader that is tested against them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypt/crc32.h"
#include "pack/archive_writer.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The caller keeps from + length within bytes; no bounds are checked.
Bytes slice(const Bytes& bytes, size_t from, size_t length) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + length);
}

// Fields are little-endian: the bytes 0x25, 0x00 below read as 37.
uint16_t word(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

uint32_t dword(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A header CRC is the low 16 bits of the CRC-32 over the half-open range from..to.
uint16_t crcOver(const Bytes& bytes, size_t from, size_t to) {
  return static_cast<uint16_t>(crc32Of(bytes.data() + from, to - from));
}

const Bytes kMarker = {'V', 'o', 'k', '!', 0x1A, 0x07, 0x00};
// Main block, no flags: CRC 0x90CF over 73 00 00 0D 00 00 00 00 00 00 00.
const Bytes kPlainMain = {0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// End block, no flags: CRC 0xB004 over 7B 00 00 07 00.
const Bytes kPlainEnd = {0x04, 0xB0, 0x7B, 0x00, 0x00, 0x07, 0x00};

TEST(ArchiveBytes, EmptyArchiveAfterPrefix) {
  ArchiveWriter writer;
  writer.junk(3);
  // Each call returns the offset where its block starts: 3 junk bytes put the marker at 3, the
  // 7-byte marker puts the main block at 10, and its 13 bytes put the end block at 23.
  EXPECT_EQ(writer.marker(), 3u);
  EXPECT_EQ(writer.mainBlock(), 10u);
  EXPECT_EQ(writer.endBlock(), 23u);
  Bytes expected = {0xCC, 0xCC, 0xCC};
  expected.insert(expected.end(), kMarker.begin(), kMarker.end());
  expected.insert(expected.end(), kPlainMain.begin(), kPlainMain.end());
  expected.insert(expected.end(), kPlainEnd.begin(), kPlainEnd.end());
  EXPECT_EQ(writer.bytes(), expected);
}

TEST(ArchiveBytes, StoredFileBlock) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  size_t at = writer.file(storedFile("a.txt", "hello"));
  writer.endBlock();
  // CRC-32 of "hello" 0x3610A686; DOS time 2021-06-15 10:30:00 = 0x52CF53C0;
  // header CRC 0xB6A1 over bytes 2..36.
  const Bytes expected = {0xA1, 0xB6, 0x74, 0x00, 0x00, 0x25, 0x00,  // head, size 37
                          0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,  // packed, unpacked
                          0x02,                                            // host system
                          0x86, 0xA6, 0x10, 0x36,                          // data CRC
                          0xC0, 0x53, 0xCF, 0x52,                          // DOS time
                          0x1D, 0x30, 0x05, 0x00,                          // version 29, stored, name length
                          0x20, 0x00, 0x00, 0x00,                          // attributes
                          'a', '.', 't', 'x', 't',
                          'h', 'e', 'l', 'l', 'o'};
  // The 7-byte marker and the 13-byte main block put the file block at offset 20.
  EXPECT_EQ(at, 20u);
  EXPECT_EQ(slice(writer.bytes(), at, expected.size()), expected);
  // The header size of 37 is 32 fixed bytes plus the 5-byte name; the 5 data bytes lie outside it,
  // and the end block follows them.
  EXPECT_EQ(slice(writer.bytes(), at + expected.size(), 7), kPlainEnd);
}

TEST(ArchiveBytes, MainBlockFlagsAndFields) {
  struct Case {
    uint16_t flags;
    uint8_t encryptionVersion;
    Bytes inHeader;
    size_t size;
    size_t crcEnd;  // the reader checks 13 bytes with an in-header comment
  };
  // A plain main block is 13 bytes; the encryption version adds one byte at offset 13 (14); an
  // in-header comment appends its 4 bytes (17), yet the CRC still covers only 13.
  const Case cases[] = {
      {kMainSolid | kMainNewNumbering, 0, {}, 13, 13},
      {kMainEncryptedHeaders | kMainEncryptionVersion, 36, {}, 14, 14},
      {kMainInHeaderComment, 0, {0x11, 0x22, 0x75, 0x00}, 17, 13},
  };
  for (const Case& c : cases) {
    ArchiveWriter writer;
    writer.marker();
    MainEntry main;
    main.flags = c.flags;
    main.reserved1 = 0x1234;
    main.reserved2 = 0x89ABCDEF;
    main.encryptionVersion = c.encryptionVersion;
    main.inHeaderComment = c.inHeader;
    writer.mainBlock(main);
    const Bytes& out = writer.bytes();
    ASSERT_EQ(out.size(), 7 + c.size) << c.flags;
    // The main block starts at output offset 7: CRC at 7, type at 9, flags at 10, size at 12, the
    // reserved fields at 14 and 16, and the encryption version at 20.
    EXPECT_EQ(out[9], kBlockMain);
    EXPECT_EQ(word(out, 10), c.flags);
    EXPECT_EQ(word(out, 12), c.size);
    EXPECT_EQ(word(out, 14), 0x1234);
    EXPECT_EQ(dword(out, 16), 0x89ABCDEFu);
    if (c.flags & kMainEncryptionVersion) EXPECT_EQ(out[20], c.encryptionVersion);
    EXPECT_EQ(slice(out, 7 + 13, c.inHeader.size()), c.inHeader);
    // The CRC runs from the type byte at 9 up to 7 + crcEnd.
    EXPECT_EQ(word(out, 7), crcOver(out, 9, 7 + c.crcEnd)) << c.flags;
  }
}

TEST(ArchiveBytes, EndBlockFields) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  EndEntry end;
  end.flags = kEndNextVolume | kEndDataCrc | kEndVolumeNumber;
  end.dataCrc = 0xDEADBEEF;
  end.volumeNumber = 0x0102;
  size_t at = writer.endBlock(end);
  const Bytes& out = writer.bytes();
  // Type 0x7B, the three flags together as 0x000B, size 13, then the data CRC and the 2-byte
  // volume number: 7 header bytes, 4 and 2 make the 13.
  const Bytes fields = {0x7B, 0x0B, 0x00, 0x0D, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x02, 0x01};
  EXPECT_EQ(slice(out, at + 2, fields.size()), fields);
  EXPECT_EQ(out.size(), at + 13);
  EXPECT_EQ(word(out, at), crcOver(out, at + 2, at + 13));
}

TEST(ArchiveBytes, OtherBlockWithDataArea) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  OtherBlock other;
  other.type = kBlockAuthenticity2;
  other.flags = kFlagLongBlock;
  other.body = {0xAA, 0xBB};
  other.data = {1, 2, 3};
  size_t at = writer.block(other);
  const Bytes& out = writer.bytes();
  // With kFlagLongBlock a 4-byte data size (3) follows the size field, so the header is 7 + 4 + 2
  // body bytes = 13; the 3 data bytes follow outside it, the block ends at at + 16, and the CRC
  // covers only the header.
  const Bytes expected = {0x79, 0x00, 0x80, 0x0D, 0x00, 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 1, 2, 3};
  EXPECT_EQ(slice(out, at + 2, expected.size()), expected);
  EXPECT_EQ(out.size(), at + 16);
  EXPECT_EQ(word(out, at), crcOver(out, at + 2, at + 13));
}

TEST(ArchiveBytes, CommentBlockCrcCoversItsFirstThirteenBytes) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  OtherBlock other;
  other.type = kBlockComment;
  other.body = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  size_t at = writer.block(other);
  const Bytes& out = writer.bytes();
  // The size 17 is 7 header bytes plus the 10-byte body, yet the CRC stops after 13 bytes.
  EXPECT_EQ(word(out, at + 5), 17);
  EXPECT_EQ(word(out, at), crcOver(out, at + 2, at + 13));
}

TEST(ArchiveBytes, WriteFileStoresTheBytes) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  writer.file(storedFile("a", "content"));
  writer.endBlock();
  std::string path = (std::filesystem::temp_directory_path() / "vok_writer_test.vok").string();
  ASSERT_TRUE(writer.writeFile(path));
  std::ifstream file(path, std::ios::binary);
  Bytes read((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The stream is closed before the file is removed, since an open file may not be removable.
  file.close();
  std::filesystem::remove(path);
  EXPECT_EQ(read, writer.bytes());
  // A path inside a folder that does not exist makes writeFile return false.
  EXPECT_FALSE(writer.writeFile((std::filesystem::temp_directory_path() / "no-such-dir" / "x.vok").string()));
}

}  // namespace
