// The SHA-1 step by the processor's instructions and the portable one give
// the same digests and leave the same schedule words in the caller's
// blocks; the key derivation gives the same key either way.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdint>
#include <vector>

#include "crypt/cpu_features.h"
#include "crypt/key_derivation.h"
#include "crypt/sha1.h"

namespace {

// Keeps the input as well as the digest, so the two paths can be compared on what they wrote back
// into the caller's blocks.
struct Hashed {
  std::array<uint32_t, 5> digest;
  std::vector<uint8_t> input;  // as the hash left it
};

// Takes data by value, so any write-back lands in this copy and each path starts from the same
// bytes; the last piece may be shorter than chunk.
Hashed hashWith(bool extensions, std::vector<uint8_t> data, size_t chunk, bool preserveInput) {
  allowCpuExtensions(extensions);
  Sha1 context;
  sha1Init(&context);
  for (size_t i = 0; i < data.size(); i += chunk)
    sha1Update(&context, data.data() + i, std::min(chunk, data.size() - i), preserveInput);
  Hashed result;
  sha1Final(&context, result.digest.data(), preserveInput);
  // Extensions are turned back on, so hashing that follows is not left on the portable path.
  allowCpuExtensions(true);
  result.input = data;
  return result;
}

TEST(Sha1Paths, SameDigestsAndWriteBack) {
  if (!cpuHasShaInstructions()) GTEST_SKIP() << "no SHA instructions on this processor";
  uint32_t seed = 12345;
  // The lengths fall just below, on and just past 64-byte block edges, and 4096 + 7 ends partway
  // into a block.
  for (size_t length : {0, 1, 55, 63, 64, 65, 127, 128, 200, 1000, 4096 + 7}) {
    std::vector<uint8_t> data(length);
    for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    // A chunk of 1 sends every byte through the context's buffer, while 100000 hands over all the
    // data in one call.
    for (size_t chunk : {size_t(1), size_t(27), size_t(64), size_t(100000)})
      for (bool preserve : {true, false}) {
        const Hashed portable = hashWith(false, data, chunk, preserve);
        const Hashed hardware = hashWith(true, data, chunk, preserve);
        EXPECT_EQ(hardware.digest, portable.digest) << length << " " << chunk << " " << preserve;
        EXPECT_EQ(hardware.input, portable.input) << length << " " << chunk << " " << preserve;
      }
  }
}

TEST(Sha1Paths, KeyDerivationAgrees) {
  if (!cpuHasShaInstructions()) GTEST_SKIP() << "no SHA instructions on this processor";
  const uint8_t salt[8] = {1, 2, 3, 4, 250, 251, 252, 253};
  for (bool preserve : {true, false}) {
    uint8_t key[2][16], iv[2][16];
    for (int path = 0; path < 2; path++) {
      // Path 0 is the portable one and path 1 the one using the processor's instructions.
      allowCpuExtensions(path == 1);
      // The 38-character password with a salt is long enough for the flag to change the key, so
      // both flags are worth checking.
      deriveKeyAndIv("a password of some length, thirty-nine", salt, preserve, key[path], iv[path]);
    }
    allowCpuExtensions(true);
    EXPECT_EQ(0, memcmp(key[0], key[1], 16)) << preserve;
    EXPECT_EQ(0, memcmp(iv[0], iv[1], 16)) << preserve;
  }
}

}  // namespace
