#include "crypt/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "crypt/cpu_features.h"
#include "crypt/crc32_hardware.h"

namespace {

// The definition, independent of the routines under test: bit by bit.
uint32_t bitwiseCrc(uint32_t value, const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; i++) {
    value ^= bytes[i];
    for (int bit = 0; bit < 8; bit++) value = (value & 1) ? (value >> 1) ^ 0xEDB88320 : value >> 1;
  }
  return value;
}

std::vector<uint8_t> randomBytes(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(length);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(Crc32, KnownValues) {
  const char* nine = "123456789";
  EXPECT_EQ(~crc32Update(kCrcInitial, nine, 9), 0xCBF43926u);
  EXPECT_EQ(crc32Of(nine, 9), 0xCBF43926u);
  const char* fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(crc32Of(fox, std::strlen(fox)), 0x414FA339u);
  EXPECT_EQ(crc32Of("", 0), 0u);
  // No inversion inside: an empty update returns the running value as is.
  EXPECT_EQ(crc32Update(0x12345678, nine, 0), 0x12345678u);
}

TEST(Crc32, TableEntriesFollowTheDefinition) {
  crc32Update(kCrcInitial, "x", 1);
  for (uint32_t i = 0; i < 256; i++) {
    uint8_t byte = static_cast<uint8_t>(i);
    // One byte from a zero register runs i through the eight steps.
    EXPECT_EQ(crcTable[i], bitwiseCrc(0, &byte, 1)) << i;
  }
}

// Every way of computing the CRC must equal the bit-wise definition for any
// start value, length and alignment (the fast paths switch at 8-byte
// alignment and at 16, 64 and kCrcHardwareMinimum bytes).
TEST(Crc32, AllPathsEqualTheDefinition) {
  struct Case {
    size_t offset;
    size_t length;
  };
  const Case cases[] = {{0, 1},   {1, 7},    {3, 8},    {7, 9},     {0, 15},   {5, 16},   {2, 17},
                        {0, 63},  {1, 64},   {6, 65},   {4, 79},    {0, 80},   {3, 127},  {7, 128},
                        {1, 129}, {0, 191},  {5, 255},  {2, 256},   {6, 1000}, {1, 1023}, {0, 4096},
                        {3, 4099}, {7, 65536}, {1, 100003}};
  const std::vector<uint8_t> data = randomBytes(100003 + 16, 1);
  const bool hasHardware = cpuHasCarrylessMultiply();
  for (const Case& c : cases) {
    const uint8_t* bytes = data.data() + c.offset;
    for (uint32_t start : {kCrcInitial, 0u, 0x9E3779B9u}) {
      const uint32_t expected = bitwiseCrc(start, bytes, c.length);
      EXPECT_EQ(crc32UpdateBytewise(start, bytes, c.length), expected) << c.offset << "+" << c.length;
      EXPECT_EQ(crc32UpdateSliced(start, bytes, c.length), expected) << c.offset << "+" << c.length;
      EXPECT_EQ(crc32Update(start, bytes, c.length), expected) << c.offset << "+" << c.length;
      if (hasHardware)
        EXPECT_EQ(crc32UpdateHardware(start, bytes, c.length), expected) << c.offset << "+" << c.length;
    }
  }
}

TEST(Crc32, RandomLengthsAndAlignments) {
  std::mt19937 random(7);
  const std::vector<uint8_t> data = randomBytes(3000, 2);
  for (int round = 0; round < 500; round++) {
    const size_t offset = random() % 64;
    const size_t length = random() % (data.size() - offset);
    const uint32_t start = static_cast<uint32_t>(random());
    const uint32_t expected = bitwiseCrc(start, data.data() + offset, length);
    ASSERT_EQ(crc32Update(start, data.data() + offset, length), expected) << offset << "+" << length;
    ASSERT_EQ(crc32UpdateSliced(start, data.data() + offset, length), expected) << offset << "+" << length;
  }
}

// A running value carried across calls (as the unpacked-data CRC is) gives
// the same result however the data is cut.
TEST(Crc32, SplitAnywhereGivesTheSameValue) {
  const std::vector<uint8_t> data = randomBytes(777, 3);
  const uint32_t whole = crc32Update(kCrcInitial, data.data(), data.size());
  for (size_t cut : {size_t(0), size_t(1), size_t(13), size_t(64), size_t(100), size_t(776), size_t(777)}) {
    uint32_t value = crc32Update(kCrcInitial, data.data(), cut);
    value = crc32Update(value, data.data() + cut, data.size() - cut);
    EXPECT_EQ(value, whole) << cut;
  }
}

TEST(Crc32, PortablePathWhenExtensionsAreOff) {
  const std::vector<uint8_t> data = randomBytes(5000, 4);
  const uint32_t expected = bitwiseCrc(kCrcInitial, data.data() + 3, 4990);
  allowCpuExtensions(false);
  EXPECT_FALSE(cpuHasCarrylessMultiply());
  EXPECT_EQ(crc32Update(kCrcInitial, data.data() + 3, 4990), expected);
  allowCpuExtensions(true);
  EXPECT_EQ(crc32Update(kCrcInitial, data.data() + 3, 4990), expected);
}

}  // namespace
