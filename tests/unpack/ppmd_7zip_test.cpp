// Cross-checks of the model with Debian's 7zz, whose 7z PPMd method runs
// the same model (and sub-allocator, and restarts) with another range
// coder: its streams decode with our model, our model writes its streams
// byte for byte, and 7zz reads what we write at orders it cannot write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "unpack/support/ppmd_stream.h"
#include "unpack/support/sample_data.h"
#include "unpack/support/sevenzip_ppmd.h"

namespace {

std::vector<uint8_t> decodeWithModel(const std::vector<uint8_t>& stream, int order, uint32_t arenaSize,
                                     size_t count, int* restarts = nullptr) {
  PpmModel model;
  model.start(order, arenaSize);
  SevenZipRangeDecoder decoder(stream);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; i++) {
    int c = model.decodeSymbol(decoder);
    if (c < 0) break;
    out.push_back(static_cast<uint8_t>(c));
  }
  if (restarts != nullptr) *restarts = model.exhaustionRestarts();
  return out;
}

std::vector<uint8_t> encodeWithModel(const std::vector<uint8_t>& data, int order, uint32_t arenaSize) {
  PpmModel model;
  model.start(order, arenaSize);
  std::vector<uint8_t> stream;
  SevenZipRangeEncoder encoder(&stream);
  for (uint8_t byte : data) model.encodeSymbol(encoder, byte);
  encoder.flush();
  return stream;
}

// The fixed vector needs no 7zz: "abracadabra abracadabra abracadabra\n"
// at order 6 as 7zz writes it.
TEST(PpmSevenZipTest, CoderMatchesKnownStream) {
  const std::string text = "abracadabra abracadabra abracadabra\n";
  const std::vector<uint8_t> stream = {0x00, 0x61, 0x03, 0x7c, 0x3b, 0x10, 0x5f, 0xee, 0x10,
                                       0x33, 0xf6, 0xdf, 0x16, 0xaf, 0x38, 0x40, 0x00};
  std::vector<uint8_t> data(text.begin(), text.end());
  EXPECT_EQ(encodeWithModel(data, 6, 1 << 20), stream);
  EXPECT_EQ(decodeWithModel(stream, 6, 1 << 20, data.size()), data);
}

class PpmSevenZipArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "7zz runs on the build machine only";
#else
    if (std::system("command -v 7zz >/dev/null 2>&1") != 0) GTEST_SKIP() << "7zz is not installed";
    dir_ = testing::TempDir() + "vok_ppmd_7z_" + std::to_string(reinterpret_cast<uintptr_t>(this));
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
#endif
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Packs `data` with 7zz and finds its stream.
  bool pack(const std::vector<uint8_t>& data, int order, const std::string& memory, SevenZipPpmArchive* archive) {
    std::string input = dir_ + "/input.bin";
    std::string output = dir_ + "/packed.7z";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr) return false;
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
    std::string command = "rm -f '" + output + "' && 7zz a -t7z -m0=PPMd:o=" + std::to_string(order) +
                          ":mem=" + memory + " -mhc=off -mhe=off -mf=off '" + output + "' '" + input +
                          "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    return readWholeFile(output, &archive->bytes) && archive->parse();
  }
  // True when 7zz tests the archive as sound.
  bool sevenZipAccepts(const SevenZipPpmArchive& archive) {
    std::string path = dir_ + "/ours.7z";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fwrite(archive.bytes.data(), 1, archive.bytes.size(), file);
    std::fclose(file);
    return std::system(("7zz t '" + path + "' 2>&1 | grep -q 'Everything is Ok'").c_str()) == 0;
  }

  std::string dir_;
};

struct SevenZipCase {
  SampleKind kind;
  size_t size;
  int order;
  const char* memory;
  int minRestarts;
};

// Small arenas restart the model many times; 7zz lowers the arena for
// small inputs, so the size comes from the archive.
TEST_F(PpmSevenZipArchiveTest, StreamsMatchInBothDirections) {
  const SevenZipCase cases[] = {
      {kSampleText, 300000, 6, "16m", 0},      {kSampleText, 300000, 2, "1m", 0},
      {kSampleText, 400000, 32, "1m", 1},      {kSampleBinary, 300000, 4, "4m", 0},
      {kSampleBinary, 300000, 16, "256k", 10}, {kSampleRandom, 100000, 8, "64k", 10},
      {kSampleText, 200000, 12, "64k", 50},    {kSampleText, 5000, 6, "16m", 0}};
  for (const SevenZipCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.order) + " " + test.memory + " " + std::to_string(test.size));
    std::vector<uint8_t> data = makeSample(test.kind, test.size, test.order);
    SevenZipPpmArchive archive;
    ASSERT_TRUE(pack(data, test.order, test.memory, &archive));
    ASSERT_EQ(archive.order(), test.order);
    std::vector<uint8_t> stream = archive.stream();
    int restarts = 0;
    EXPECT_TRUE(decodeWithModel(stream, test.order, archive.arenaSize(), data.size(), &restarts) == data);
    EXPECT_GE(restarts, test.minRestarts);
    EXPECT_TRUE(encodeWithModel(data, test.order, archive.arenaSize()) == stream);
  }
}

// 7zz writes orders up to 32 only; the model goes to 64. Our streams go
// into a 7zz-made archive, and 7zz decodes and CRC-checks them.
TEST_F(PpmSevenZipArchiveTest, SevenZipReadsHighOrders) {
  std::vector<uint8_t> data = makeSample(kSampleText, 200000, 40);
  std::vector<uint8_t> binary = makeSample(kSampleBinary, 100000, 41);
  data.insert(data.end(), binary.begin(), binary.end());
  SevenZipPpmArchive archive;
  ASSERT_TRUE(pack(data, 8, "1m", &archive));
  ASSERT_TRUE(sevenZipAccepts(archive));
  for (int order : {33, 48, 64}) {
    SCOPED_TRACE(order);
    SevenZipPpmArchive ours = archive;
    ASSERT_TRUE(ours.replaceStream(encodeWithModel(data, order, archive.arenaSize()), order));
    EXPECT_EQ(ours.order(), order);
    EXPECT_TRUE(sevenZipAccepts(ours));
    // A damaged stream is refused, so the check means something.
    SevenZipPpmArchive broken = ours;
    broken.bytes[32 + broken.packedSize() / 2] ^= 0x10;
    EXPECT_FALSE(sevenZipAccepts(broken));
  }
}

}  // namespace
