// The packed data of an archive item as the data path reads it: reads stop
// at the item's packed size, the item's own header tells whether it goes on
// in the next volume, progress gives the item's place in the archive, and
// encrypted data is decrypted in whole blocks.
#include "archive/item_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "archive/archive_reader.h"
#include "crypt/crc32.h"
#include "reader_fixture.h"
#include "unpack/unpack_io.h"

namespace {

class ItemDataTest : public ReaderTest {
 protected:
  // Opens an archive holding `entry` (and a file after it) and positions
  // the reader at the entry's data area.
  std::unique_ptr<ArchiveReader> openAtData(const FileEntry& entry, ExtractOptions* options = nullptr) {
    auto reader = open(archiveWith([&](ArchiveWriter& w) {
                         w.file(entry);
                         w.file(storedFile("after", "AFTER"));
                       }),
                       options);
    EXPECT_NE(reader->readBlock(), 0);
    return reader;
  }
  // The per-item preparation for the reader's current file.
  void prepare(UnpackIO& io, ArchiveReader& reader) {
    io.reset();
    io.packedLeft = static_cast<int64_t>(reader.fileBlock.fullPackedSize);
    io.setSource(&reader.fileData, nullptr);
  }
};

TEST_F(ItemDataTest, ReadsNeverPassTheItemsPackedSize) {
  auto reader = openAtData(storedFile("f", "0123456789"));
  UnpackIO io;
  prepare(io, *reader);
  uint8_t buffer[32];
  EXPECT_EQ(io.readPacked(buffer, 16), 10);
  EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
  EXPECT_EQ(io.readPacked(buffer, 16), 0);
  EXPECT_EQ(io.readPacked(buffer, 0), 0);
  EXPECT_EQ(io.packedRead, 10u);
  EXPECT_EQ(io.packedLeft, 0);
  // Not a split item: no packed CRC.
  EXPECT_EQ(io.packedCrc, kCrcInitial);
}

TEST_F(ItemDataTest, SplitItemsKeepAPackedCrc) {
  FileEntry entry = storedFile("f", "split part");
  entry.flags = kFileSplitAfter;
  auto reader = openAtData(entry);
  UnpackIO io;
  prepare(io, *reader);
  uint8_t buffer[16];
  EXPECT_EQ(io.readPacked(buffer, 16), 10);
  EXPECT_EQ(io.packedCrc, ~crc32Of("split part", 10));

  // The item's own header decides, not the archive's file block.
  FileBlock unsplit;
  ItemData unsplitData(*reader, unsplit);
  prepare(io, *reader);
  io.setSource(&unsplitData, nullptr);
  reader->seek(reader->blockStart + reader->fileBlock.size, os::kSeekBegin);
  EXPECT_EQ(io.readPacked(buffer, 16), 10);
  EXPECT_EQ(io.packedCrc, kCrcInitial);
}

TEST_F(ItemDataTest, AClosedReaderReadsNothing) {
  UnpackIO io;
  uint8_t buffer[16];
  auto reader = openAtData(storedFile("f", "0123456789"));
  prepare(io, *reader);
  reader->close();
  EXPECT_EQ(io.readPacked(buffer, 16), -1);
}

// Records what the progress hook receives.
class ProgressFrontEnd : public RecordingFrontEnd {
 public:
  void progress(uint64_t total, uint64_t position, uint64_t fileSize, uint64_t written) override {
    calls.push_back({total, position, fileSize, written});
  }
  std::vector<std::vector<uint64_t>> calls;
};

TEST_F(ItemDataTest, ProgressReportsTheArchivePositionOfTheItem) {
  ProgressFrontEnd progressUi;
  ScopedFrontEnd scope(&progressUi);
  auto reader = openAtData(storedFile("f", "0123456789"));
  UnpackIO io;
  prepare(io, *reader);
  io.progressTotal = 5000;
  uint8_t buffer[16];
  io.readPacked(buffer, 16);
  ASSERT_EQ(progressUi.calls.size(), 1u);
  EXPECT_EQ(progressUi.calls[0],
            (std::vector<uint64_t>{5000, static_cast<uint64_t>(reader->blockStart) + 10, 10, 0}));

  io.progressEnabled = false;
  io.readPacked(buffer, 16);
  EXPECT_EQ(progressUi.calls.size(), 1u);
}

TEST_F(ItemDataTest, EncryptedDataIsDecryptedInWholeBlocks) {
  const std::string plain = "twenty-one characters";
  FileEntry entry = storedFile("secret.txt", plain);
  entry.password = "pw";
  entry.salt = SaltBytes{1, 2, 3, 4, 5, 6, 7, 8};
  auto reader = openAtData(entry);
  ASSERT_EQ(reader->fileBlock.fullPackedSize, 32u);
  UnpackIO io;
  prepare(io, *reader);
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
  std::ifstream archive(reader->name(), std::ios::binary);
  archive.seekg(reader->blockStart + reader->fileBlock.size + 21);
  archive.read(reinterpret_cast<char*>(buffer + 5), 11);
  buffer[16] = 0x5A;
  ASSERT_EQ(io.readPacked(buffer, 16), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), plain.substr(16) + std::string(11, '\0'));
  EXPECT_EQ(buffer[16], 0x5A);

  UnpackIO noPassword;
  noPassword.setDecryption(29, "", nullptr, false);
  EXPECT_EQ(noPassword.decryptVersion, 0);
}

}  // namespace
