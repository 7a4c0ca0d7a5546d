// The data path of one item: packed reads within the item, volume
// continuation, decryption, and the unpacked output with its CRC.
#include "unpack/unpack_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "archive/archive_reader.h"
#include "crypt/crc32.h"
#include "reader_fixture.h"

namespace {

// Fixture that drives UnpackIO through a real reader over an archive built in the test.
class UnpackIOTest : public ReaderTest {
 protected:
  // Opens an archive holding `entry` (and a file after it) and positions
  // the reader at the entry's data area.
  std::unique_ptr<ArchiveReader> openAtData(const FileEntry& entry, ExtractOptions* options = nullptr) {
    // The file after the entry puts more bytes past the item's data, so a read that overran the
    // item would pick them up.
    auto reader = open(archiveWith([&](ArchiveWriter& w) {
                         w.file(entry);
                         w.file(storedFile("after", "AFTER"));
                       }),
                       options);
    // readBlock reads the entry's header, leaving the reader at the start of its packed data.
    EXPECT_NE(reader->readBlock(), 0);
    return reader;
  }
  // The per-item preparation for the reader's current file.
  void prepare(UnpackIO& io, ArchiveReader& reader) {
    // reset comes first because it clears packedLeft and the archive pointer, which the next two
    // lines set; the reverse order would undo them.
    io.reset();
    // packedLeft is the only bound readPacked has on the item's data.
    io.packedLeft = static_cast<int64_t>(reader.fileBlock.fullPackedSize);
    io.setSource(&reader, nullptr);
  }
};

TEST_F(UnpackIOTest, ReadsNeverPassTheItemsPackedSize) {
  // A ten-byte stored item followed by "AFTER".
  auto reader = openAtData(storedFile("f", "0123456789"));
  UnpackIO io;
  prepare(io, *reader);
  uint8_t buffer[32];
  // Asking for 16 bytes returns 10: the read stops at the item's end, not at the file's end.
  EXPECT_EQ(io.readPacked(buffer, 16), 10);
  EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
  // Once packedLeft is 0, a further read and a zero-byte read both return 0, not an error.
  EXPECT_EQ(io.readPacked(buffer, 16), 0);
  EXPECT_EQ(io.readPacked(buffer, 0), 0);
  EXPECT_EQ(io.packedRead, 10u);
  EXPECT_EQ(io.packedLeft, 0);
  // Not a split item: no packed CRC.
  EXPECT_EQ(io.packedCrc, kCrcInitial);
}

TEST_F(UnpackIOTest, SplitItemsKeepAPackedCrc) {
  FileEntry entry = storedFile("f", "split part");
  // kFileSplitAfter marks the item as continuing in a later volume, which makes readPacked keep a
  // CRC of the packed bytes.
  entry.flags = kFileSplitAfter;
  auto reader = openAtData(entry);
  UnpackIO io;
  prepare(io, *reader);
  uint8_t buffer[16];
  EXPECT_EQ(io.readPacked(buffer, 16), 10);
  // packedCrc holds the complement of crc32Of over the ten bytes read.
  EXPECT_EQ(io.packedCrc, ~crc32Of("split part", 10));

  // The designated header decides, not the archive's file block.
  BlockHeader unsplit;
  // prepare resets packedCrc to kCrcInitial before the second read.
  prepare(io, *reader);
  // A default BlockHeader with no split flag. Pointing splitHeader at it turns the packed CRC off,
  // although the reader's file block is still split.
  io.splitHeader = &unsplit;
  // The reader has to be moved back to the data's start, right after the header, to read the same
  // ten bytes again.
  reader->seek(reader->blockStart + reader->fileBlock.size, os::kSeekBegin);
  EXPECT_EQ(io.readPacked(buffer, 16), 10);
  EXPECT_EQ(io.packedCrc, kCrcInitial);
}

// Three volume parts lie one after the other in the data area; the switch
// only hands out the next part's size.
class ThreePartIO : public UnpackIO {
 public:
  // Counts every call. The first switch hands out parts[1] (7 bytes); the second hands out
  // parts[2] (9 bytes) and clears continueToNextVolume; any later call fails. The reader is not
  // moved, because the next part's bytes already follow in the same file.
  bool switchToNextVolume() override {
    switches++;
    if (next >= 3) return false;
    packedLeft = parts[next++];
    continueToNextVolume = next < 3;
    packedRead = 0;
    return true;
  }
  // parts[0] is never handed out, because the test sets the first part's size itself.
  int parts[3] = {5, 7, 9};
  int next = 1;
  int switches = 0;
};

TEST_F(UnpackIOTest, ASplitItemIsReadAcrossVolumesWithoutAGap) {
  auto reader = openAtData(storedFile("f", "AAAAABBBBBBBCCCCCCCCC"));
  ThreePartIO io;
  prepare(io, *reader);
  // The first part is 5 of the item's 21 bytes, and more volumes follow.
  io.packedLeft = 5;
  io.continueToNextVolume = true;
  uint8_t buffer[32];
  // 5 + 7 + 9 = 21 bytes come back from a single call, with two switches in between.
  EXPECT_EQ(io.readPacked(buffer, 32), 21);
  EXPECT_EQ(std::memcmp(buffer, "AAAAABBBBBBBCCCCCCCCC", 21), 0);
  EXPECT_EQ(io.switches, 2);
  // After the last part continueToNextVolume is false, so the next read returns 0.
  EXPECT_EQ(io.readPacked(buffer, 32), 0);
}

TEST_F(UnpackIOTest, AFailedVolumeSwitchFailsTheRead) {
  auto reader = openAtData(storedFile("f", "0123456789"));
  UnpackIO io;
  prepare(io, *reader);
  // Ten bytes are there, but the flag demands a switch after them, and the base class's switch
  // fails.
  io.continueToNextVolume = true;
  uint8_t buffer[16];
  // The whole call returns -1 rather than the ten bytes it got, and the failure is recorded in
  // volumeSwitchFailed.
  EXPECT_EQ(io.readPacked(buffer, 16), -1);
  EXPECT_TRUE(io.volumeSwitchFailed);
}

TEST_F(UnpackIOTest, NoArchiveNoRead) {
  // No source was set, so there is nothing to read from, whatever packedLeft says.
  UnpackIO io;
  io.packedLeft = 10;
  uint8_t buffer[16];
  EXPECT_EQ(io.readPacked(buffer, 16), -1);

  auto reader = openAtData(storedFile("f", "0123456789"));
  prepare(io, *reader);
  // A closed reader fails the read the same way.
  reader->close();
  EXPECT_EQ(io.readPacked(buffer, 16), -1);
}

// Records what the progress hook receives.
class ProgressFrontEnd : public RecordingFrontEnd {
 public:
  // Records the four values of each call, in order.
  void progress(uint64_t total, uint64_t position, uint64_t fileSize, uint64_t written) override {
    calls.push_back({total, position, fileSize, written});
  }
  std::vector<std::vector<uint64_t>> calls;
};

TEST_F(UnpackIOTest, ProgressReportsTheArchivePositionOfTheItem) {
  ProgressFrontEnd progressUi;
  ScopedFrontEnd scope(&progressUi);
  auto reader = openAtData(storedFile("f", "0123456789"));
  UnpackIO io;
  prepare(io, *reader);
  // progressTotal is passed through unchanged as the first value.
  io.progressTotal = 5000;
  uint8_t buffer[16];
  io.readPacked(buffer, 16);
  ASSERT_EQ(progressUi.calls.size(), 1u);
  EXPECT_EQ(progressUi.calls[0],
            (std::vector<uint64_t>{5000, static_cast<uint64_t>(reader->blockStart) + 10, 10, 0}));

  // With progress disabled, the hook is not called at all.
  io.progressEnabled = false;
  io.readPacked(buffer, 16);
  EXPECT_EQ(progressUi.calls.size(), 1u);
}

TEST_F(UnpackIOTest, MemoryOutputDropsABlockThatDoesNotFitWhole) {
  uint8_t memory[8];
  std::memset(memory, '.', sizeof(memory));
  UnpackIO io;
  // Room for six bytes in an eight-byte array; the last two bytes show whether a write went past
  // its limit.
  io.setMemoryOutput(memory, 6);
  io.writeUnpacked(reinterpret_cast<const uint8_t*>("abcd"), 4);
  // 4 + 3 = 7 bytes would pass the limit of 6, so the whole block is dropped, not cut.
  io.writeUnpacked(reinterpret_cast<const uint8_t*>("efg"), 3);
  // Everything after a dropped block is dropped as well.
  io.writeUnpacked(reinterpret_cast<const uint8_t*>("h"), 1);
  io.writeUnpacked(reinterpret_cast<const uint8_t*>(""), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(memory), 8), "abcd....");
  // The count and the CRC take in all eight bytes, dropped ones included; only the copy into
  // memory stops.
  EXPECT_EQ(io.unpackedWritten, 8u);
  EXPECT_EQ(io.unpackedCrc, ~crc32Of("abcdefgh", 8));
  EXPECT_EQ(io.lastWriteSize, 0u);

  UnpackIO exact;
  // 5 + 3 = 8 exactly fills the limit, and a block that ends right at the limit is kept.
  exact.setMemoryOutput(memory, 8);
  exact.writeUnpacked(reinterpret_cast<const uint8_t*>("12345"), 5);
  exact.writeUnpacked(reinterpret_cast<const uint8_t*>("678"), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(memory), 8), "12345678");
}

TEST_F(UnpackIOTest, TestAndSkipModes) {
  struct Case {
    bool testMode;
    bool skipMode;
    std::string written;
    uint32_t crc;
  };
  // Normal mode writes and checksums; test mode checksums without writing; test mode with skip
  // mode does neither. The written count is 7 in every case.
  const Case cases[] = {
      {false, false, "payload", ~crc32Of("payload", 7)},
      {true, false, "", ~crc32Of("payload", 7)},
      {true, true, "", kCrcInitial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.testMode << c.skipMode);
    DiskFile out;
    ASSERT_TRUE(out.create(folder.path("out.bin").c_str(), nullptr));
    UnpackIO io;
    // No archive is set, only an output file.
    io.setSource(nullptr, &out);
    io.testMode = c.testMode;
    io.skipMode = c.skipMode;
    io.writeUnpacked(reinterpret_cast<const uint8_t*>("payload"), 7);
    out.close();
    const std::vector<uint8_t> contents = folder.read("out.bin");
    EXPECT_EQ(std::string(contents.begin(), contents.end()), c.written);
    EXPECT_EQ(io.unpackedCrc, c.crc);
    EXPECT_EQ(io.unpackedWritten, 7u);
  }
}

TEST_F(UnpackIOTest, CopyStoredWritesExactlyTheUnpackedSize) {
  struct Case {
    const char* what;
    std::string data;
    uint64_t unpackedSize;
    std::string written;
  };
  // 150000 bytes is more than one copy buffer, so copyStored has to loop.
  const std::string large(150000, 'L');
  const Case cases[] = {
      {"sizes agree", "stored", 6, "stored"},
      {"more packed than unpacked", "stored+extra", 6, "stored"},
      {"fewer packed than unpacked", "sto", 6, "sto"},
      {"more than one buffer", large, large.size(), large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reader = openAtData(storedFile("f", c.data));
    UnpackIO io;
    prepare(io, *reader);
    std::vector<uint8_t> memory(200000);
    io.setMemoryOutput(memory.data(), memory.size());
    // copyStored copies at most the unpacked size. When the packed data runs out first, it stops
    // with what it has ("sto" out of 6).
    io.copyStored(c.unpackedSize);
    EXPECT_EQ(io.unpackedWritten, c.written.size());
    EXPECT_EQ(std::string(memory.begin(), memory.begin() + c.written.size()), c.written);
    // All packed bytes are consumed even when there are more than the unpacked size needs: in the
    // "stored+extra" case, 12 are read and 6 written.
    EXPECT_EQ(io.packedRead, c.data.size());
    // The reader stands right after the item's data.
    EXPECT_EQ(reader->tell(), reader->nextBlockStart);
  }
}

TEST_F(UnpackIOTest, ResetRestoresEveryField) {
  UnpackIO io;
  uint8_t memory[4];
  io.setMemoryOutput(memory, 4);
  io.packedLeft = 9;
  // Every flag is set away from its default so that reset has something to undo.
  io.testMode = io.skipMode = io.continueToNextVolume = io.volumeSwitchFailed = true;
  io.progressEnabled = false;
  io.unpackedCrc = io.packedCrc = 1;
  io.reset();
  EXPECT_FALSE(io.memoryOutput);
  EXPECT_EQ(io.packedLeft, 0);
  EXPECT_FALSE(io.testMode || io.skipMode || io.continueToNextVolume || io.volumeSwitchFailed);
  EXPECT_TRUE(io.progressEnabled);
  EXPECT_EQ(io.unpackedCrc, kCrcInitial);
  EXPECT_EQ(io.packedCrc, kCrcInitial);
  EXPECT_EQ(io.archive, nullptr);
  EXPECT_EQ(io.decryptVersion, 0);
}

TEST_F(UnpackIOTest, EncryptedDataIsDecryptedInWholeBlocks) {
  const std::string plain = "twenty-one characters";
  FileEntry entry = storedFile("secret.txt", plain);
  entry.password = "pw";
  entry.salt = SaltBytes{1, 2, 3, 4, 5, 6, 7, 8};
  auto reader = openAtData(entry);
  // The 21 bytes of text take two 16-byte cipher blocks.
  ASSERT_EQ(reader->fileBlock.fullPackedSize, 32u);
  UnpackIO io;
  prepare(io, *reader);
  // The version and salt come from the item's header, and decryptVersion becomes the item's unpack
  // version.
  io.setDecryption(reader->fileBlock.unpackVersion, "pw", reader->fileBlock.salt, false);
  EXPECT_EQ(io.decryptVersion, reader->fileBlock.unpackVersion);
  // The item ends five bytes into the second cipher block: that read
  // returns 5 bytes but is decrypted over the whole block, chained from the
  // first read. With the block's other eleven cipher bytes put in place,
  // the whole block comes out right; the byte after it is not touched.
  io.packedLeft = 21;
  uint8_t buffer[32];
  ASSERT_EQ(io.readPacked(buffer, 16), 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), plain.substr(0, 16));
  // The archive file is opened separately to get the eleven cipher bytes that lie after the 21st
  // byte of the item's data.
  std::ifstream archive(reader->name(), std::ios::binary);
  archive.seekg(reader->blockStart + reader->fileBlock.size + 21);
  archive.read(reinterpret_cast<char*>(buffer + 5), 11);
  // A marker one byte past the second block.
  buffer[16] = 0x5A;
  ASSERT_EQ(io.readPacked(buffer, 16), 5);
  // The five remaining characters "cters" come out, followed by eleven zero bytes where the rest
  // of the block's cipher bytes decrypt.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), plain.substr(16) + std::string(11, '\0'));
  EXPECT_EQ(buffer[16], 0x5A);

  UnpackIO noPassword;
  // With an empty password no decryption is set up, and decryptVersion stays 0.
  noPassword.setDecryption(29, "", nullptr, false);
  EXPECT_EQ(noPassword.decryptVersion, 0);
}

}  // namespace
