// Damaged, truncated and unreadable input: decoding ends in bounded time,
// stays inside its buffers (the sanitizer build checks that) and writes at
// most the file's size of unfiltered output.
#include <gtest/gtest.h>

#include <random>

#include "lz_script.h"
#include "lz_test_support.h"
#include "pack/lz_compressor.h"

namespace {

std::vector<uint8_t> samplePacked(std::vector<uint8_t>* data) {
  *data = textLikeData(60000, 77);
  LzCompressorOptions options;
  options.blockTokens = 3000;
  LzCompressor compressor(options);
  return compressor.packFile(*data, false);
}

bool isPrefix(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

TEST(LzCorrupt, TruncatedStreamsEndEarly) {
  std::vector<uint8_t> data;
  std::vector<uint8_t> packed = samplePacked(&data);
  DecoderRig rig;
  for (size_t cut = 0; cut < packed.size(); cut += 1 + cut / 16) {
    std::vector<uint8_t> part(packed.begin(), packed.begin() + long(cut));
    auto out = rig.decode({part, data.size(), false});
    ASSERT_LE(out.size(), data.size());
    // Symbols read from whole bytes are right; a few beyond the data may
    // decode from the bytes that follow it, never many.
    size_t good = 0;
    while (good < out.size() && out[good] == data[good]) good++;
    EXPECT_LE(out.size() - good, 300u * 40) << cut;
  }
}

TEST(LzCorrupt, DamagedStreamsStayBounded) {
  std::vector<uint8_t> data;
  std::vector<uint8_t> packed = samplePacked(&data);
  std::mt19937 random(5);
  DecoderRig rig;
  for (int round = 0; round < 300; round++) {
    std::vector<uint8_t> damaged = packed;
    int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; i++) damaged[random() % damaged.size()] ^= uint8_t(1 << (random() % 8));
    bool solid = round % 3 == 0;
    auto out = rig.decode({damaged, data.size(), solid});
    ASSERT_LE(out.size(), data.size());
  }
}

TEST(LzCorrupt, GarbageStaysBounded) {
  std::mt19937 random(6);
  DecoderRig rig;
  for (int round = 0; round < 300; round++) {
    std::vector<uint8_t> garbage = noiseData(1 + random() % 5000, uint32_t(round));
    // Some with an LZ header, some with a PPMd header (bit 7 of the first byte).
    if (round % 4 == 1) garbage[0] &= 0x7F;
    if (round % 4 == 2) garbage[0] = uint8_t(0xA0 | (garbage[0] & 0x1F));
    uint64_t size = random() % 3 == 0 ? (1ull << 40) : random() % 100000;
    auto out = rig.decode({garbage, size, round % 2 == 0});
    ASSERT_LE(out.size(), size);
  }
}

// Reads shorter than asked (as at the end of a volume part) change nothing
// as long as each brings more than the decoder's item margin; the decoder
// makes one read per refill and counts on it.
TEST(LzCorrupt, ShortReadsChangeNothing) {
  std::vector<uint8_t> data;
  std::vector<uint8_t> packed = samplePacked(&data);
  for (size_t chunk : {100, 1000, 4095}) {
    DecoderRig rig;
    PackedChannel channel;
    channel.maxRead = chunk;
    auto out = rig.decode({packed, data.size(), false}, &channel);
    EXPECT_TRUE(out == data) << chunk;
  }
}

// A failed read ends the file; what was decoded before it is written.
TEST(LzCorrupt, ReadFailureEndsTheFile) {
  std::vector<uint8_t> data = textLikeData(400000, 78);
  LzCompressor compressor;
  std::vector<uint8_t> packed = compressor.packFile(data, false);
  ASSERT_GT(packed.size(), 70000u);
  for (long failAt : {0L, 16L, 32768L, 65536L}) {
    DecoderRig rig;
    PackedChannel channel;
    channel.failAt = failAt;
    auto out = rig.decode({packed, data.size(), false}, &channel);
    EXPECT_TRUE(isPrefix(out, data)) << failAt;
    if (failAt == 0) EXPECT_TRUE(out.empty());
    if (failAt >= 32768) EXPECT_GT(out.size(), 0u);
  }
}

}  // namespace
