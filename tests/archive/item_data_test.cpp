// The packed data of an archive item as the data path reads it: the bytes
// of the item's data area from the reader, and what the item's own header
// tells: whether it goes on in the next volume, where it starts and how
// large it unpacks. What the data path does with them (reads within the
// packed size, the packed CRC, progress, decryption) is UnpackIO's, tested
// over memory in tests/unpack.
#include "archive/item_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "archive/archive_reader.h"
#include "crypt/crc32.h"
#include "reader_fixture.h"
#include "unpack/unpack_io.h"

namespace {

class ItemDataTest : public ReaderTest {
 protected:
  // Opens an archive holding `entry` (and a file after it) and positions
  // the reader at the entry's data area.
  std::unique_ptr<ArchiveReader> openAtData(const FileEntry& entry) {
    auto reader = open(archiveWith([&](ArchiveWriter& w) {
      w.file(entry);
      w.file(storedFile("after", "AFTER"));
    }));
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

TEST_F(ItemDataTest, GivesTheDataAreaAndWhatTheItemsHeaderTells) {
  struct Case {
    const char* what;
    uint16_t flags;
    bool continues;
  };
  const Case cases[] = {
      {"a whole item", 0, false},
      {"a part that goes on in the next volume", kFileSplitAfter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileEntry entry = storedFile("f", "0123456789");
    entry.flags = c.flags;
    auto reader = openAtData(entry);
    ItemData& data = reader->fileData;
    EXPECT_TRUE(data.sourceOpen());
    EXPECT_EQ(data.itemContinues(), c.continues);
    EXPECT_EQ(data.itemStart(), reader->blockStart);
    EXPECT_EQ(data.itemUnpackedSize(), 10u);
    UnpackIO io;
    prepare(io, *reader);
    uint8_t buffer[32];
    EXPECT_EQ(io.readPacked(buffer, 32), 10);
    EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0);
    // A part that goes on keeps the packed CRC of its bytes.
    EXPECT_EQ(io.packedCrc, c.continues ? ~crc32Of("0123456789", 10) : kCrcInitial);
  }
}

TEST_F(ItemDataTest, TheItemsOwnHeaderDecidesNotTheArchivesFileBlock) {
  FileEntry entry = storedFile("f", "split part");
  entry.flags = kFileSplitAfter;
  auto reader = openAtData(entry);
  FileBlock unsplit;
  ItemData unsplitData(*reader, unsplit);
  EXPECT_FALSE(unsplitData.itemContinues());
  UnpackIO io;
  prepare(io, *reader);
  io.setSource(&unsplitData, nullptr);
  uint8_t buffer[16];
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

}  // namespace
