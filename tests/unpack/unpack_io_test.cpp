// The data path of one item: packed reads within the item, volume
// continuation, the packed CRC of split parts, progress, decryption in whole
// blocks, and the unpacked output with its CRC. The packed bytes come from
// memory here; the archive's item data behind the same interface is tested
// with the reader.
#include "unpack/unpack_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/front_end.h"
#include "crypt/crc32.h"
#include "pack/padded_cipher.h"
#include "support/recording_front_end.h"

namespace {

uint32_t crcOf(const std::string& text) { return crc32Of(text.data(), text.size()); }

// An item's packed bytes held in memory; more bytes may follow the item, as
// the next block follows in an archive.
class MemorySource : public PackedSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}

  bool sourceOpen() override { return open; }
  int readPackedBytes(uint8_t* buffer, int count) override {
    const size_t amount = std::min(static_cast<size_t>(count), bytes_.size() - position);
    std::memcpy(buffer, bytes_.data() + position, amount);
    position += amount;
    return static_cast<int>(amount);
  }
  bool itemContinues() override { return continues; }
  int64_t itemStart() override { return start; }
  uint64_t itemUnpackedSize() override { return unpackedSize; }

  size_t position = 0;
  bool open = true;
  bool continues = false;
  int64_t start = 0;
  uint64_t unpackedSize = 0;

 private:
  std::string bytes_;
};

// Collects what would go to the output file.
class StringSink : public UnpackedSink {
 public:
  void writeUnpackedBytes(const uint8_t* data, size_t size) override {
    written.append(reinterpret_cast<const char*>(data), size);
  }
  std::string written;
};

// The per-item preparation: `packedSize` bytes of the source are the item's.
void prepare(UnpackIO& io, MemorySource& source, int64_t packedSize) {
  io.reset();
  io.packedLeft = packedSize;
  io.setSource(&source, nullptr);
}

TEST(UnpackIO, ReadsNeverPassTheItemsPackedSize) {
  MemorySource source("0123456789AFTER");
  UnpackIO io;
  prepare(io, source, 10);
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

TEST(UnpackIO, SplitItemsKeepAPackedCrc) {
  MemorySource source("split partAFTER");
  source.continues = true;
  UnpackIO io;
  prepare(io, source, 10);
  uint8_t buffer[16];
  EXPECT_EQ(io.readPacked(buffer, 16), 10);
  EXPECT_EQ(io.packedCrc, ~crcOf("split part"));
}

// Three volume parts lie one after the other in the source; the switch
// only hands out the next part's size.
class ThreePartIO : public UnpackIO {
 public:
  bool switchToNextVolume() override {
    switches++;
    if (next >= 3) return false;
    packedLeft = parts[next++];
    continueToNextVolume = next < 3;
    packedRead = 0;
    return true;
  }
  int parts[3] = {5, 7, 9};
  int next = 1;
  int switches = 0;
};

TEST(UnpackIO, ASplitItemIsReadAcrossVolumesWithoutAGap) {
  MemorySource source("AAAAABBBBBBBCCCCCCCCCAFTER");
  ThreePartIO io;
  prepare(io, source, 5);
  io.continueToNextVolume = true;
  uint8_t buffer[32];
  EXPECT_EQ(io.readPacked(buffer, 32), 21);
  EXPECT_EQ(std::memcmp(buffer, "AAAAABBBBBBBCCCCCCCCC", 21), 0);
  EXPECT_EQ(io.switches, 2);
  EXPECT_EQ(io.readPacked(buffer, 32), 0);
}

TEST(UnpackIO, AFailedVolumeSwitchFailsTheRead) {
  MemorySource source("0123456789");
  UnpackIO io;
  prepare(io, source, 10);
  io.continueToNextVolume = true;
  uint8_t buffer[16];
  EXPECT_EQ(io.readPacked(buffer, 16), -1);
  EXPECT_TRUE(io.volumeSwitchFailed);
}

TEST(UnpackIO, NoOpenSourceNoRead) {
  UnpackIO io;
  io.packedLeft = 10;
  uint8_t buffer[16];
  EXPECT_EQ(io.readPacked(buffer, 16), -1);

  MemorySource source("0123456789");
  prepare(io, source, 10);
  source.open = false;
  EXPECT_EQ(io.readPacked(buffer, 16), -1);
  EXPECT_EQ(source.position, 0u);
}

// Records what the progress hook receives.
class ProgressFrontEnd : public RecordingFrontEnd {
 public:
  void progress(uint64_t total, uint64_t position, uint64_t fileSize, uint64_t written) override {
    calls.push_back({total, position, fileSize, written});
  }
  std::vector<std::vector<uint64_t>> calls;
};

TEST(UnpackIO, ProgressReportsTheArchivePositionOfTheItem) {
  ProgressFrontEnd progressUi;
  ScopedFrontEnd scope(&progressUi);
  MemorySource source("0123456789");
  source.start = 1000;
  source.unpackedSize = 30;
  UnpackIO io;
  prepare(io, source, 10);
  io.progressTotal = 5000;
  uint8_t buffer[16];
  io.readPacked(buffer, 16);
  ASSERT_EQ(progressUi.calls.size(), 1u);
  EXPECT_EQ(progressUi.calls[0], (std::vector<uint64_t>{5000, 1010, 30, 0}));

  io.progressEnabled = false;
  io.readPacked(buffer, 16);
  EXPECT_EQ(progressUi.calls.size(), 1u);
}

TEST(UnpackIO, EncryptedDataIsDecryptedInWholeBlocks) {
  const std::string plain = "twenty-one characters";
  const SaltBytes salt = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> cipher =
      encryptPadded("pw", &salt, false, std::vector<uint8_t>(plain.begin(), plain.end()));
  ASSERT_EQ(cipher.size(), 32u);
  MemorySource source(std::string(cipher.begin(), cipher.end()) + "AFTER");
  UnpackIO io;
  prepare(io, source, 21);
  io.setDecryption(29, "pw", salt.data(), false);
  EXPECT_EQ(io.decryptVersion, 29);
  // The item ends five bytes into the second cipher block: that read
  // returns 5 bytes but is decrypted over the whole block, chained from the
  // first read. With the block's other eleven cipher bytes put in place,
  // the whole block comes out right; the byte after it is not touched.
  uint8_t buffer[32];
  ASSERT_EQ(io.readPacked(buffer, 16), 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), plain.substr(0, 16));
  std::memcpy(buffer + 5, cipher.data() + 21, 11);
  buffer[16] = 0x5A;
  ASSERT_EQ(io.readPacked(buffer, 16), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), plain.substr(16) + std::string(11, '\0'));
  EXPECT_EQ(buffer[16], 0x5A);

  UnpackIO noPassword;
  noPassword.setDecryption(29, "", nullptr, false);
  EXPECT_EQ(noPassword.decryptVersion, 0);
}

TEST(UnpackIO, MemoryOutputDropsABlockThatDoesNotFitWhole) {
  uint8_t memory[8];
  std::memset(memory, '.', sizeof(memory));
  UnpackIO io;
  io.setMemoryOutput(memory, 6);
  io.writeUnpacked(reinterpret_cast<const uint8_t*>("abcd"), 4);
  io.writeUnpacked(reinterpret_cast<const uint8_t*>("efg"), 3);
  // Everything after a dropped block is dropped as well.
  io.writeUnpacked(reinterpret_cast<const uint8_t*>("h"), 1);
  io.writeUnpacked(reinterpret_cast<const uint8_t*>(""), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(memory), 8), "abcd....");
  EXPECT_EQ(io.unpackedWritten, 8u);
  EXPECT_EQ(io.unpackedCrc, ~crcOf("abcdefgh"));
  EXPECT_EQ(io.lastWriteSize, 0u);

  UnpackIO exact;
  exact.setMemoryOutput(memory, 8);
  exact.writeUnpacked(reinterpret_cast<const uint8_t*>("12345"), 5);
  exact.writeUnpacked(reinterpret_cast<const uint8_t*>("678"), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(memory), 8), "12345678");
}

TEST(UnpackIO, TestAndSkipModes) {
  struct Case {
    bool testMode;
    bool skipMode;
    std::string written;
    uint32_t crc;
  };
  const Case cases[] = {
      {false, false, "payload", ~crcOf("payload")},
      {true, false, "", ~crcOf("payload")},
      {true, true, "", kCrcInitial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.testMode << c.skipMode);
    StringSink out;
    UnpackIO io;
    io.setSource(nullptr, &out);
    io.testMode = c.testMode;
    io.skipMode = c.skipMode;
    io.writeUnpacked(reinterpret_cast<const uint8_t*>("payload"), 7);
    EXPECT_EQ(out.written, c.written);
    EXPECT_EQ(io.unpackedCrc, c.crc);
    EXPECT_EQ(io.unpackedWritten, 7u);
  }
}

TEST(UnpackIO, CopyStoredWritesExactlyTheUnpackedSize) {
  struct Case {
    const char* what;
    std::string data;
    uint64_t unpackedSize;
    std::string written;
  };
  const std::string large(150000, 'L');
  const Case cases[] = {
      {"sizes agree", "stored", 6, "stored"},
      {"more packed than unpacked", "stored+extra", 6, "stored"},
      {"fewer packed than unpacked", "sto", 6, "sto"},
      {"more than one buffer", large, large.size(), large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source(c.data + "AFTER");
    UnpackIO io;
    prepare(io, source, static_cast<int64_t>(c.data.size()));
    std::vector<uint8_t> memory(200000);
    io.setMemoryOutput(memory.data(), memory.size());
    io.copyStored(c.unpackedSize);
    EXPECT_EQ(io.unpackedWritten, c.written.size());
    EXPECT_EQ(std::string(memory.begin(), memory.begin() + c.written.size()), c.written);
    EXPECT_EQ(io.packedRead, c.data.size());
    // The source stands right after the item's data.
    EXPECT_EQ(source.position, c.data.size());
  }
}

TEST(UnpackIO, ResetRestoresEveryField) {
  UnpackIO io;
  uint8_t memory[4];
  MemorySource source("x");
  StringSink sink;
  io.setSource(&source, &sink);
  io.setMemoryOutput(memory, 4);
  io.packedLeft = 9;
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
  EXPECT_EQ(io.source, nullptr);
  EXPECT_EQ(io.outputFile, nullptr);
  EXPECT_EQ(io.decryptVersion, 0);
}

}  // namespace
