#include "crypt/sha1.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Digest = std::array<uint32_t, 5>;

Digest hashInChunks(std::vector<uint8_t> data, size_t chunk, bool preserveInput) {
  Sha1 context;
  sha1Init(&context);
  for (size_t i = 0; i < data.size(); i += chunk)
    sha1Update(&context, data.data() + i, std::min(chunk, data.size() - i), preserveInput);
  Digest digest;
  sha1Final(&context, digest.data(), preserveInput);
  return digest;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> patternBytes(size_t length, int seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; i++) bytes[i] = static_cast<uint8_t>(i * 31 + seed * 17 + (i >> 5));
  return bytes;
}

// The last sixteen words of the SHA-1 message schedule of one block, laid
// out little-endian: what a block holds after a transform that does not
// preserve its input.
std::vector<uint8_t> scheduleTail(const uint8_t* block) {
  uint32_t w[80];
  for (int t = 0; t < 16; t++)
    w[t] = (uint32_t(block[4 * t]) << 24) | (uint32_t(block[4 * t + 1]) << 16) | (uint32_t(block[4 * t + 2]) << 8) |
           block[4 * t + 3];
  for (int t = 16; t < 80; t++) {
    const uint32_t x = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
    w[t] = (x << 1) | (x >> 31);
  }
  std::vector<uint8_t> bytes;
  for (int t = 64; t < 80; t++)
    for (int b = 0; b < 4; b++) bytes.push_back(static_cast<uint8_t>(w[t] >> (8 * b)));
  return bytes;
}

// FIPS 180 vectors, hashed whole and in pieces that meet the 64-byte
// boundaries in different ways, with either flag (the flag changes the
// caller's bytes, never the digest).
TEST(Sha1, StandardVectors) {
  struct Case {
    std::string message;
    Digest digest;
  };
  const Case cases[] = {
      {"abc", {0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D}},
      {"", {0xDA39A3EE, 0x5E6B4B0D, 0x3255BFEF, 0x95601890, 0xAFD80709}},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {0x84983E44, 0x1C3BD26E, 0xBAAE4AA1, 0xF95129E5, 0xE54670F1}},
      {std::string(1000000, 'a'), {0x34AA973C, 0xD4C4DAA4, 0xF61EEB2B, 0xDBAD2731, 0x6534016F}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t(1), size_t(3), size_t(63), size_t(64), size_t(65), size_t(1000), size_t(1000000)}) {
      if (chunk < 64 && c.message.size() > 100000) continue;  // the million bytes only in larger pieces
      for (bool preserve : {true, false})
        EXPECT_EQ(hashInChunks(bytesOf(c.message), chunk, preserve), c.digest)
            << c.message.substr(0, 10) << " chunk " << chunk << " preserve " << preserve;
    }
  }
}

// Lengths around the padding boundary (55/56 bytes need one or two final
// blocks) agree between chunkings.
TEST(Sha1, PaddingBoundaries) {
  for (size_t length : {size_t(55), size_t(56), size_t(57), size_t(63), size_t(64), size_t(119), size_t(120)}) {
    const std::vector<uint8_t> data = patternBytes(length, 1);
    EXPECT_EQ(hashInChunks(data, 1, true), hashInChunks(data, length, false)) << length;
  }
}

TEST(Sha1, FinalClearsTheContext) {
  for (bool preserve : {true, false}) {
    Sha1 context;
    sha1Init(&context);
    std::vector<uint8_t> data = patternBytes(100, 2);
    sha1Update(&context, data.data(), data.size(), preserve);
    uint32_t digest[5];
    sha1Final(&context, digest, preserve);
    Sha1 cleared;
    std::memset(&cleared, 0, sizeof(cleared));
    EXPECT_EQ(std::memcmp(&context, &cleared, sizeof(context)), 0) << preserve;
  }
}

TEST(Sha1, BitCountCarriesIntoTheHighWord) {
  Sha1 context;
  sha1Init(&context);
  context.bitCount[0] = 0xFFFFFFF8;  // as after 2^29 - 1 bytes
  uint8_t byte = 0;
  sha1Update(&context, &byte, 1, true);
  EXPECT_EQ(context.bitCount[0], 0u);
  EXPECT_EQ(context.bitCount[1], 1u);
}

// 200 bytes at once from an empty context: the first 64 go through the
// context's buffer, bytes 64..191 are two blocks taken straight from the
// caller and left holding their schedule tails, and 192..199 are buffered.
TEST(Sha1WriteBack, TwoHundredBytesInOneCall) {
  const std::vector<uint8_t> original = patternBytes(200, 3);
  const Digest expected = hashInChunks(original, 1, true);

  std::vector<uint8_t> kept = original;
  EXPECT_EQ(hashInChunks(kept, 200, true), expected);
  Sha1 context;
  sha1Init(&context);
  sha1Update(&context, kept.data(), kept.size(), true);
  EXPECT_EQ(kept, original) << "preserveInput true changed the input";

  std::vector<uint8_t> changed = original;
  sha1Init(&context);
  sha1Update(&context, changed.data(), changed.size(), false);
  Digest digest;
  sha1Final(&context, digest.data(), false);
  EXPECT_EQ(digest, expected);
  EXPECT_TRUE(std::equal(changed.begin(), changed.begin() + 64, original.begin()));
  EXPECT_TRUE(std::equal(changed.begin() + 192, changed.end(), original.begin() + 192));
  for (int block = 1; block <= 2; block++) {
    const std::vector<uint8_t> tail = scheduleTail(original.data() + 64 * block);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), changed.begin() + 64 * block)) << "block " << block;
  }
}

// 63 bytes, then 65: the second call's first byte completes the buffer, its
// bytes 1..64 are transformed in place, and nothing is left buffered.
TEST(Sha1WriteBack, SixtyThreeThenSixtyFive) {
  const std::vector<uint8_t> first = patternBytes(63, 4);
  const std::vector<uint8_t> second = patternBytes(65, 5);
  std::vector<uint8_t> whole = first;
  whole.insert(whole.end(), second.begin(), second.end());

  std::vector<uint8_t> a = first, b = second;
  Sha1 context;
  sha1Init(&context);
  sha1Update(&context, a.data(), a.size(), false);
  EXPECT_EQ(a, first);
  sha1Update(&context, b.data(), b.size(), false);
  EXPECT_EQ((context.bitCount[0] >> 3) % 64, 0u) << "bytes left buffered";
  EXPECT_EQ(b[0], second[0]);
  const std::vector<uint8_t> tail = scheduleTail(second.data() + 1);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), b.begin() + 1));
  Digest digest;
  sha1Final(&context, digest.data(), false);
  EXPECT_EQ(digest, hashInChunks(whole, 1, true));
}

// A block that goes through the context's own buffer is changed there, not
// in the caller's memory: 64 bytes from an empty context are copied first.
TEST(Sha1WriteBack, BufferedBlockChangesOnlyTheBuffer) {
  const std::vector<uint8_t> original = patternBytes(64, 6);
  std::vector<uint8_t> data = original;
  Sha1 context;
  sha1Init(&context);
  sha1Update(&context, data.data(), data.size(), false);
  EXPECT_EQ(data, original);
  const std::vector<uint8_t> tail = scheduleTail(original.data());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), context.buffer));

  sha1Init(&context);
  sha1Update(&context, data.data(), data.size(), true);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), context.buffer));
}

// Hashing the same buffer again after it was written back hashes the
// changed bytes, which is what the older key derivation relies on.
TEST(Sha1WriteBack, RehashingSeesTheChangedBytes) {
  std::vector<uint8_t> data = patternBytes(130, 7);
  const std::vector<uint8_t> original = data;
  Sha1 context;
  sha1Init(&context);
  sha1Update(&context, data.data(), data.size(), false);  // bytes 64..127 change
  const std::vector<uint8_t> afterFirst = data;
  sha1Update(&context, data.data(), data.size(), false);
  Digest digest;
  sha1Final(&context, digest.data(), false);

  std::vector<uint8_t> expectedInput = original;
  expectedInput.insert(expectedInput.end(), afterFirst.begin(), afterFirst.end());
  EXPECT_EQ(digest, hashInChunks(expectedInput, expectedInput.size(), true));
  EXPECT_NE(afterFirst, original);
}

}  // namespace
