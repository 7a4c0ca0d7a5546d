// File and sub-block headers: the fields each entry setting produces, the
// extended time field, and the header CRC under the reader's rules,
// including the deliberately damaged forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crypt/crc32.h"
#include "pack/archive_writer.h"

namespace {

typedef std::vector<uint8_t> Bytes;

uint16_t word(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

uint32_t dword(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t crcOver(const Bytes& bytes, size_t from, size_t to) {
  return static_cast<uint16_t>(crc32Of(bytes.data() + from, to - from));
}

// An archive holding the one block; returns its bytes from the block on.
Bytes blockOf(const FileEntry& entry, bool sub = false) {
  // The marker and the main block come first, so `at` is the end block's offset past them.
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  size_t at = sub ? writer.subBlock(entry) : writer.file(entry);
  const Bytes& out = writer.bytes();
  return Bytes(out.begin() + at, out.end());
}

// Header fields at their offsets in the block format.
struct Parsed {
  // nameAt is 32, or 40 when the large-size dwords come before the name.
  uint16_t crc, flags, size;
  uint64_t packedSize, unpackedSize;
  uint32_t dataCrc, attributes;
  uint16_t nameLength;
  size_t nameAt;
};

// Reads the fields at their fixed offsets. With kFileLargeSizes the high halves of the sizes
// follow at 32 and 36, and the name moves from 32 to 40.
Parsed parse(const Bytes& b) {
  Parsed p;
  p.crc = word(b, 0);
  p.flags = word(b, 3);
  p.size = word(b, 5);
  p.packedSize = dword(b, 7);
  p.unpackedSize = dword(b, 11);
  p.dataCrc = dword(b, 16);
  p.nameLength = word(b, 26);
  p.attributes = dword(b, 28);
  p.nameAt = 32;
  if (p.flags & kFileLargeSizes) {
    p.packedSize |= static_cast<uint64_t>(dword(b, 32)) << 32;
    p.unpackedSize |= static_cast<uint64_t>(dword(b, 36)) << 32;
    p.nameAt = 40;
  }
  return p;
}

TEST(FileBlock, FlagsAndSizesFollowTheEntry) {
  FileEntry plain = storedFile("f", "abc");
  FileEntry large = storedFile("f", "abc");
  large.unpackedSize = 0x100000005ull;
  FileEntry forcedLarge = storedFile("f", "abc");
  forcedLarge.largeSizes = true;
  FileEntry unknown = storedFile("f", "abc");
  unknown.unpackedSize = kUnknownUnpackedSize;
  FileEntry folder = directoryEntry("dir");
  FileEntry salted = storedFile("f", "abc");
  salted.salt = SaltBytes{1, 2, 3, 4, 5, 6, 7, 8};
  salted.flags = kFileSolid | kFileSplitAfter | kFileVersion;
  FileEntry packed = storedFile("f", "abc");
  packed.method = 0x33;
  packed.packedData = Bytes{9, 9};

  struct Case {
    const char* what;
    FileEntry entry;
    uint16_t flags;
    uint64_t packedSize, unpackedSize;
    uint16_t size;
  };
  // A header size of 33 is 32 fixed bytes plus the one-byte name. The large-size dwords or an
  // 8-byte salt each bring it to 41, and the name "dir" makes 35. An unknown size writes
  // 0xFFFFFFFF without setting the large flag.
  const Case cases[] = {
      {"plain", plain, 0, 3, 3, 33},
      {"64-bit unpacked size", large, kFileLargeSizes, 3, 0x100000005ull, 41},
      {"64-bit forced", forcedLarge, kFileLargeSizes, 3, 3, 41},
      {"unknown size", unknown, 0, 3, 0xFFFFFFFF, 33},
      {"directory", folder, kFileDirectoryMask, 0, 0, 35},
      {"salt and caller flags", salted, kFileSalt | kFileSolid | kFileSplitAfter | kFileVersion, 3, 3, 41},
      {"packed data", packed, 0, 2, 3, 33},
  };
  for (const Case& c : cases) {
    Bytes b = blockOf(c.entry);
    Parsed p = parse(b);
    EXPECT_EQ(p.flags, c.flags) << c.what;
    EXPECT_EQ(p.packedSize, c.packedSize) << c.what;
    EXPECT_EQ(p.unpackedSize, c.unpackedSize) << c.what;
    EXPECT_EQ(p.size, c.size) << c.what;
    EXPECT_EQ(p.crc, crcOver(b, 2, p.size)) << c.what;
    EXPECT_EQ(b.size(), p.size + p.packedSize) << c.what;  // the data area follows, then nothing
    EXPECT_EQ(p.dataCrc, crc32Of(c.entry.data.data(), c.entry.data.size())) << c.what;
  }
  // A directory entry gets the attribute value 0x10.
  EXPECT_EQ(parse(blockOf(folder)).attributes, 0x10u);
  Bytes saltBlock = blockOf(salted);
  // The salt follows straight after the one-byte name, at bytes 33 to 40.
  EXPECT_EQ(Bytes(saltBlock.begin() + 33, saltBlock.begin() + 41), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The extended time field as the reader takes it apart: the fraction is
// rebuilt from the bytes present.
struct ReadTime {
  bool present = false;
  uint32_t dosTime = 0, fraction = 0;
  bool extraSecond = false;
};

// The first word holds four 4-bit groups, modified time in the top one. Bit 8 marks the group
// present, bit 4 an extra second, and the low two bits count the fraction bytes. The modified
// group has no DOS dword of its own.
std::vector<ReadTime> readTimes(const Bytes& b, size_t at) {
  uint16_t timeFlags = word(b, at);
  at += 2;
  std::vector<ReadTime> times(4);
  for (int g = 0; g < 4; g++) {
    int bits = (timeFlags >> (12 - 4 * g)) & 0xF;
    if (!(bits & 8)) continue;
    times[g].present = true;
    if (g > 0) {
      times[g].dosTime = dword(b, at);
      at += 4;
    }
    int count = bits & 3;
    // Bytes are read low first into the top of a 24-bit fraction, so with count 1 the single byte
    // shifts left by 16, and with count 3 the shifts are 0, 8 and 16.
    for (int j = 0; j < count; j++) times[g].fraction |= static_cast<uint32_t>(b[at++]) << (8 * (j + 3 - count));
    times[g].extraSecond = (bits & 4) != 0;
  }
  return times;
}

TEST(FileBlock, ExtendedTimeOfTheFormatExample) {
  FileEntry entry = storedFile("t", "");
  entry.modified = TimeGroup{true, true, 3, 0x8E865E, 0};
  Bytes b = blockOf(entry);
  Parsed p = parse(b);
  EXPECT_EQ(p.flags, kFileExtendedTime);
  // The flag word 0xF000 says modified is present, has an extra second and 3 fraction bytes. Bytes
  // 5E 86 8E give 0x8E865E, and 33 + 5 makes the size of 38.
  const Bytes field = {0x00, 0xF0, 0x5E, 0x86, 0x8E};
  EXPECT_EQ(Bytes(b.begin() + 33, b.begin() + 38), field);
  EXPECT_EQ(p.size, 38);
}

TEST(FileBlock, ExtendedTimeGroupsAndFractionLengths) {
  FileEntry entry = storedFile("t", "x");
  entry.modified = TimeGroup{true, false, 1, 0xABCDEF, 0};
  entry.created = TimeGroup{true, true, 0, 0, 0x11223344};
  entry.accessed = TimeGroup{false, false, 0, 0, 0};
  entry.archived = TimeGroup{true, false, 2, 0x123456, 0x55667788};
  Bytes b = blockOf(entry);
  // The nibbles are 9 (present, 1 byte), C (present, extra second, no bytes), 0 (absent) and A
  // (present, 2 bytes).
  EXPECT_EQ(word(b, 33), 0x9C0A);
  std::vector<ReadTime> times = readTimes(b, 33);
  EXPECT_EQ(times[0].fraction, 0xAB0000u);  // only the top byte survives
  EXPECT_FALSE(times[0].extraSecond);
  EXPECT_EQ(times[1].dosTime, 0x11223344u);
  EXPECT_TRUE(times[1].extraSecond);
  EXPECT_FALSE(times[2].present);
  EXPECT_EQ(times[3].dosTime, 0x55667788u);
  // With 2 bytes kept, 0x123456 loses its low byte and becomes 0x123400.
  EXPECT_EQ(times[3].fraction, 0x123400u);
  // 2 + modified 1 + created 4 + archived 4 + 2, then the data byte.
  EXPECT_EQ(parse(b).size, 33 + 13);
  EXPECT_EQ(b.size(), 33u + 13 + 1);
}

TEST(FileBlock, TimesFromTimeRecordsComeBackExactly) {
  struct Case {
    uint32_t second, fraction;
    uint16_t groupBits;  // of the modification group
  };
  // DOS time stores even seconds only, so an odd second sets bit 4. A fraction of 1234567 is
  // 0x12D687, which needs 3 bytes and gives 0xF. 0x120000 needs 1 byte and gives 0x9, and a zero
  // fraction needs none and gives 0x8.
  const Case cases[] = {
      {3, 1234567, 0xF},  // the format's case: 2 s in DOS form, one more, three bytes
      {2, 0x120000, 0x9},
      {59, 0x123400, 0xE},
      {4, 0, 0x8},
  };
  for (const Case& c : cases) {
    TimeRecord time;
    time.year = 2020;
    time.month = 2;
    time.day = 29;
    time.hour = 2;
    time.minute = 0;
    time.second = c.second;
    time.fraction = c.fraction;
    TimeRecord created = time;
    created.year = 1999;
    FileEntry entry = storedFile("t", "");
    setModifiedTime(entry, time);
    entry.created = timeGroupFor(created);
    Bytes b = blockOf(entry);
    EXPECT_EQ(word(b, 33) >> 12, c.groupBits) << c.second;
    std::vector<ReadTime> times = readTimes(b, 33);
    TimeRecord read;
    // The modification time's DOS form lives in the fixed header at offset 20, not in the time
    // field.
    read.fromDosTime(dword(b, 20));
    // The extra-second bit restores an odd second that DOS form rounds down.
    read.second += times[0].extraSecond ? 1 : 0;
    read.fraction = times[0].fraction;
    EXPECT_EQ(read.dosTimeOf(), time.dosTimeOf());
    EXPECT_EQ(read.second, time.second);
    EXPECT_EQ(read.fraction, time.fraction);
    TimeRecord readCreated;
    readCreated.fromDosTime(times[1].dosTime);
    EXPECT_EQ(readCreated.year, 1999u);
    // The created group carries its own DOS dword, plus the extra second.
    EXPECT_EQ(readCreated.second + (times[1].extraSecond ? 1 : 0), c.second);
    EXPECT_EQ(times[1].fraction, c.fraction);
  }
}

TEST(FileBlock, SubBlockExtraDataAndFlags) {
  // The format's example: size 63 with a 3-byte name and a salt carries 20
  // bytes of extra data.
  FileEntry entry = namedSubBlock("CMT", Bytes{'h', 'i'});
  entry.extraData = Bytes(20, 0x5A);
  entry.salt = SaltBytes{};
  // The attributes value is written unchanged into the header's attributes field.
  entry.attributes = kSubBlockUtf16;
  Bytes b = blockOf(entry, true);
  Parsed p = parse(b);
  EXPECT_EQ(b[2], kBlockSub);
  EXPECT_EQ(p.size, 63);
  // The extra data is what remains of the header: 63 − 3 − 32 − 8 = 20.
  EXPECT_EQ(p.size - p.nameLength - 32 - 8, 20);
  // The extra data starts right after the 3-byte name, at offset 35.
  EXPECT_EQ(Bytes(b.begin() + 35, b.begin() + 55), Bytes(20, 0x5A));
  EXPECT_EQ(p.attributes, kSubBlockUtf16);
  EXPECT_EQ(p.packedSize, 2u);
}

TEST(FileBlock, CommentConvenience) {
  struct Case {
    bool utf16;
    Bytes data;
    uint32_t attributes;
  };
  // In UTF-8, é is C3 A9. The UTF-16 form stores it as E9 00 and sets kSubBlockUtf16.
  const Case cases[] = {
      {false, {'T', 'i', 't', 'l', 'e', '=', 0xC3, 0xA9}, 0},
      {true, {'T', 0, 'i', 0, 't', 0, 'l', 0, 'e', 0, '=', 0, 0xE9, 0}, kSubBlockUtf16},
  };
  for (const Case& c : cases) {
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    size_t at = writer.comment("Title=\xC3\xA9", c.utf16);
    // The comment starts at offset 20, after the 7-byte marker and the 13-byte main block.
    EXPECT_EQ(at, 20u);
    Bytes b(writer.bytes().begin() + at, writer.bytes().end());
    Parsed p = parse(b);
    EXPECT_EQ(b[2], kBlockSub);
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 35), "CMT");
    EXPECT_EQ(p.attributes, c.attributes);
    EXPECT_EQ(Bytes(b.begin() + p.size, b.end()), c.data);
    EXPECT_EQ(p.dataCrc, crc32Of(c.data.data(), c.data.size()));
  }
}

TEST(FileBlock, ParsedFieldsCrcLeavesTrailingBytesOut) {
  for (bool sub : {false, true}) {
    FileEntry entry = storedFile("name", "data");
    entry.flags = kFileParsedCrc;
    entry.salt = SaltBytes{8, 7, 6, 5, 4, 3, 2, 1};
    entry.modified = TimeGroup{true, false, 2, 0x010203, 0};
    entry.trailingBytes = {0xEE, 0xEE, 0xEE};
    Bytes b = blockOf(entry, sub);
    Parsed p = parse(b);
    // Name 4, salt 8, time 2 + 2; a sub-block's extra data count swallows
    // the trailing bytes and the time field, as the reader counts it.
    size_t parsedEnd = sub ? 32 + 4 + (p.size - 4 - 32 - 8) + 8 + 2 : 32 + 4 + 8 + 2 + 2;
    // The header is 51 bytes: a 4-byte time field (flags plus 2 fraction bytes) and then the 3
    // trailing bytes.
    EXPECT_EQ(p.size, 32 + 4 + 8 + 4 + 3);
    EXPECT_EQ(p.crc, crcOver(b, 2, parsedEnd)) << sub;
    // The CRC differs from the one over the whole header, which shows the trailing bytes really
    // are left out.
    EXPECT_NE(p.crc, crcOver(b, 2, p.size)) << sub;
  }
}

TEST(FileBlock, DamagedHeaderOverrides) {
  FileEntry wrongCrc = storedFile("a", "xyz");
  wrongCrc.overrides.crc = 0x1234;
  Bytes b = blockOf(wrongCrc);
  EXPECT_EQ(word(b, 0), 0x1234);

  // A size beyond the header: the CRC runs over what the reader then reads,
  // the data area included.
  FileEntry tooLarge = storedFile("a", "xyz");
  // A size of 36 pulls the 3 data bytes "xyz" into the CRC. The block still ends after them, at 36
  // bytes.
  tooLarge.overrides.size = 36;
  b = blockOf(tooLarge);
  EXPECT_EQ(word(b, 5), 36);
  EXPECT_EQ(word(b, 0), crcOver(b, 2, 36));
  EXPECT_EQ(b.size(), 33u + 3);

  // Too small: the reader sees only the first bytes.
  FileEntry tooSmall = storedFile("abc", "");
  // The CRC covers only bytes 2 to 19, yet the full 35 bytes (32 + "abc") are still written.
  tooSmall.overrides.size = 20;
  b = blockOf(tooSmall);
  EXPECT_EQ(word(b, 0), crcOver(b, 2, 20));
  EXPECT_EQ(b.size(), 35u);

  // Flags and name length change the fields only; the layout stays.
  FileEntry fields = storedFile("abc", "");
  // The 64-bit size still adds the two high dwords, giving 40 + 3 = 43 bytes, even though the
  // flags say 0 and the name length says 900.
  fields.unpackedSize = 0x100000000ull;
  fields.overrides.flags = 0;
  fields.nameLength = 900;
  b = blockOf(fields);
  EXPECT_EQ(word(b, 3), 0);
  EXPECT_EQ(word(b, 26), 900);
  EXPECT_EQ(word(b, 5), 43);
  EXPECT_EQ(std::string(b.begin() + 40, b.end()), "abc");
}

TEST(FileBlock, SizeReachingIntoTheNextBlockCoversItsFinalCrc) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  FileEntry entry = storedFile("a", "");
  // A size of 40 reaches 7 bytes past the 33-byte header, which is the whole 7-byte end block
  // written next.
  entry.overrides.size = 33 + 7;
  size_t at = writer.file(entry);
  size_t end = writer.endBlock();
  const Bytes& out = writer.bytes();
  // The end block's CRC covers its own 5 bytes after the CRC.
  EXPECT_EQ(word(out, end), crcOver(out, end + 2, end + 7));
  // The file block's CRC spans the end block, including that end block's CRC, so it can only be
  // right once the end block has been written.
  EXPECT_EQ(word(out, at), crcOver(out, at + 2, at + 40));
}

}  // namespace
