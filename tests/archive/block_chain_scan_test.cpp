// The silent walk of the block chain: the file blocks the reader finds, in
// the same places, and ends that say nothing to anyone.
#include <gtest/gtest.h>

#include "archive/block_chain_scan.h"
#include "archive/disk_file.h"
#include "reader_fixture.h"

namespace {

using BlockChainScanTest = ReaderTest;

// Marker and main block: where the first block after them starts.
const int64_t kFirstBlock = 20;

// Walks the file with BlockChainScan from kFirstBlock and collects every file it reports, with the
// disk file's error reporting turned off.
std::vector<ScannedFile> scanAll(const std::string& path) {
  DiskFile file;
  file.setReportErrors(false);
  EXPECT_TRUE(file.open(path.c_str(), nullptr, false, false));
  BlockChainScan scan(file, kFirstBlock);
  std::vector<ScannedFile> found;
  ScannedFile item;
  while (scan.nextFile(&item)) found.push_back(item);
  return found;
}

// A stored entry relabelled with method 0x33, unpack version 36 and an unpacked size three times
// the packed one, so each field the scan copies differs from a stored file's.
FileEntry packedLike(const std::string& name, size_t size, bool largeSizes) {
  FileEntry entry = storedFile(name, std::string(size, 'x'));
  entry.method = 0x33;
  entry.unpackVersion = 36;
  entry.unpackedSize = size * 3;
  entry.largeSizes = largeSizes;
  return entry;
}

// Sub-blocks, a long block with a 700-byte data area and a directory sit between the files; the
// reader reports four file blocks (a.txt, b.bin, folder, c.bin), and the scan must find the same
// ones.
TEST_F(BlockChainScanTest, FindsTheFileBlocksTheReaderFinds) {
  OtherBlock longBlock;
  longBlock.type = kBlockAuthenticity;
  longBlock.flags = kFlagLongBlock;
  longBlock.data = std::vector<uint8_t>(700, 1);
  const std::string path = save(archiveWith([&](ArchiveWriter& w) {
    w.subBlock(namedSubBlock("ACL", std::vector<uint8_t>(90, 2)));
    w.file(storedFile("a.txt", "alpha"));
    w.block(longBlock);
    w.file(packedLike("b.bin", 3000, true));
    w.file(directoryEntry("folder"));
    w.subBlock(namedSubBlock("STM", std::vector<uint8_t>(40, 3)));
    w.file(packedLike("c.bin", 10, false));
  }));
  std::vector<ScannedFile> expected;
  ArchiveReader reader;
  ASSERT_TRUE(reader.openArchive(path.c_str(), nullptr));
  while (reader.readBlock() != 0) {
    if (reader.blockType == kBlockFile) {
      ScannedFile file;
      // The data area ends the block, so it starts fullPackedSize bytes before the next block.
      file.dataStart = reader.nextBlockStart - static_cast<int64_t>(reader.fileBlock.fullPackedSize);
      file.packedSize = reader.fileBlock.fullPackedSize;
      file.unpackedSize = reader.fileBlock.fullUnpackedSize;
      file.flags = reader.fileBlock.flags;
      file.unpackVersion = reader.fileBlock.unpackVersion;
      file.method = reader.fileBlock.method;
      expected.push_back(file);
    }
    reader.skipBlock();
  }
  reader.close();
  ASSERT_EQ(expected.size(), 4u);

  const std::vector<ScannedFile> found = scanAll(path);
  // Same count and order, so the results are compared item by item.
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(found[i].dataStart, expected[i].dataStart);
    EXPECT_EQ(found[i].packedSize, expected[i].packedSize);
    EXPECT_EQ(found[i].unpackedSize, expected[i].unpackedSize);
    EXPECT_EQ(found[i].flags, expected[i].flags);
    EXPECT_EQ(found[i].unpackVersion, expected[i].unpackVersion);
    EXPECT_EQ(found[i].method, expected[i].method);
  }
}

TEST_F(BlockChainScanTest, EndsQuietlyWhereTheChainCannotBeFollowed) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t files;  // found before the walk ends
  };
  FileEntry tooSmall = storedFile("b", "b");
  // A header size of 5, smaller than the head itself.
  tooSmall.overrides.size = 5;
  FileEntry wrapping = storedFile("b", "b");
  // A packed size near 2^64, so adding it to the data start wraps.
  wrapping.packedSize = ~uint64_t(0) - 10;
  wrapping.largeSizes = true;
  FileEntry badCrc = storedFile("b", "b");
  badCrc.overrides.crc = 0x1234;
  const std::vector<uint8_t> sound = archiveWith([](ArchiveWriter& w) {
    w.file(storedFile("a", "a"));
    w.file(storedFile("b", std::string(500, 'b')));
  });
  // Cutting four bytes leaves both file headers whole; cutting 300 leaves the second file's header
  // whole and only its data runs past the end, so both files are still found.
  const Case cases[] = {
      {"a head cut short", std::vector<uint8_t>(sound.begin(), sound.end() - 4), 2},
      {"data running past the end", std::vector<uint8_t>(sound.begin(), sound.end() - 300), 2},
      {"a header size below the head",
       archiveWith([&](ArchiveWriter& w) {
         w.file(storedFile("a", "a"));
         w.file(tooSmall);
         w.file(storedFile("c", "c"));
       }),
       1},
      {"a packed size that wraps",
       archiveWith([&](ArchiveWriter& w) {
         w.file(storedFile("a", "a"));
         w.file(wrapping);
         w.file(storedFile("c", "c"));
       }),
       1},
      // The header CRC is the reader's to judge; the walk goes on.
      {"a damaged header CRC",
       archiveWith([&](ArchiveWriter& w) {
         w.file(badCrc);
         w.file(storedFile("c", "c"));
       }),
       2},
      {"blocks after the end block",
       [&] {
         std::vector<uint8_t> bytes = sound;
         const std::vector<uint8_t> more = archiveWith([](ArchiveWriter& w) { w.file(storedFile("z", "z")); });
         // Skips the second archive's marker and main block, so only its file block lands after
         // the end block, where the walk must not look.
         bytes.insert(bytes.end(), more.begin() + kFirstBlock, more.end());
         return bytes;
       }(),
       2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(scanAll(save(test.bytes)).size(), test.files);
    // Whatever ended the walk, nothing reaches the ui or the error state.
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(ui.errorCount, 0);
    EXPECT_EQ(errorState().code(), 0);
  }
}

}  // namespace
