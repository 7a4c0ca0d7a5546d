/*
 * Tests the bit reader that the unpacker takes its codes from. Bits come most significant first
 * from each byte, and peek16 looks ahead without moving. readBits advances bytePos and bitPos, and
 * bytes past readTop read as zeros. The fixture tests drive fillInput through a test channel of
 * packed bytes. They check how much each fill asks for, when the unread tail moves to the buffer's
 * start, where readBorder lies and how the end of the data shows.
 */
#include "unpack/bit_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Reads an arbitrary sequence of field widths from a random byte string and
// compares every field with the bits taken one by one.
TEST(BitReader, FieldsMatchBitByBitReading) {
  // A linear congruential generator with a fixed seed fills the data, so a failing bit position
  // repeats from run to run.
  std::vector<uint8_t> data(4096);
  uint32_t seed = 12345;
  for (auto& b : data) {
    seed = seed * 1103515245 + 12345;
    b = uint8_t(seed >> 16);
  }
  BitReader reader;
  ASSERT_TRUE(reader.createBuffer());
  reader.setData(data.data(), int(data.size()));
  size_t bitIndex = 0;
  auto bitAt = [&](size_t i) { return (data[i / 8] >> (7 - i % 8)) & 1; };
  // The loop stops 40 bits short of the end, so neither the 16-bit peek nor a read of up to 16
  // bits looks past the data.
  while (bitIndex + 40 < data.size() * 8) {
    seed = seed * 1103515245 + 12345;
    int width = 1 + int((seed >> 16) % 16);
    uint32_t expected = 0;
    for (int i = 0; i < width; i++) expected = (expected << 1) | bitAt(bitIndex + i);
    uint32_t peeked = 0;
    for (int i = 0; i < 16; i++) peeked = (peeked << 1) | bitAt(bitIndex + i);
    ASSERT_EQ(reader.peek16(), peeked) << "at bit " << bitIndex;
    ASSERT_EQ(reader.readBits(width), expected) << "at bit " << bitIndex;
    bitIndex += width;
    // The position is bytePos times 8 plus bitPos: after 3 bits it is byte 0, bit 3; after 11 bits
    // it is byte 1, bit 3.
    ASSERT_EQ(size_t(reader.bytePos) * 8 + reader.bitPos, bitIndex);
  }
}

TEST(BitReader, AlignToByteSkipsOnlyThePartialByte) {
  const uint8_t data[] = {0xFF, 0x12, 0x34, 0x56};
  BitReader reader;
  ASSERT_TRUE(reader.createBuffer());
  reader.setData(data, 4);
  // At a byte boundary alignment moves nothing. After 3 bits it moves to byte 1, so the next 16
  // bits are 0x12 then 0x34.
  reader.alignToByte();
  EXPECT_EQ(reader.bytePos, 0);
  reader.skip(3);
  reader.alignToByte();
  EXPECT_EQ(reader.bytePos, 1);
  EXPECT_EQ(reader.bitPos, 0);
  EXPECT_EQ(reader.peek16(), 0x1234u);
}

TEST(BitReader, DataIsCutToTheBufferAndFollowedByZeros) {
  std::vector<uint8_t> data(BitReader::kBufferSize + 100, 0xAB);
  BitReader reader;
  ASSERT_TRUE(reader.createBuffer());
  reader.setData(data.data(), int(data.size()));
  // Input beyond kBufferSize is cut off, and at the last kept byte peek16 sees 0xAB followed by a
  // zero byte.
  EXPECT_EQ(reader.readTop, BitReader::kBufferSize);
  reader.bytePos = BitReader::kBufferSize - 1;
  EXPECT_EQ(reader.peek16(), 0xAB00u);
  const uint8_t small[] = {0x80};
  reader.setData(small, 1);
  EXPECT_EQ(reader.readTop, 1);
  EXPECT_EQ(reader.peek16(), 0x8000u);
}

}  // namespace

#include "lz_test_support.h"

namespace {

class BitReaderFill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reader.createBuffer());
    reader.source = &io;
    for (int i = 0; i < 100000; i++) channel.packed.push_back(uint8_t(i * 7));
    setTestChannel(&channel);
  }
  void TearDown() override { setTestChannel(nullptr); }
  TestUnpackIO io;
  PackedChannel channel;
  BitReader reader;
};

// A readTop of 5 stands for 5 bytes already held, so the new bytes land from offset 5. The size
// asked for is a multiple of 16, and buffer[5] and buffer[6] hold the channel's bytes 0 and 7.
// readBorder lies 30 bytes before readTop.
TEST_F(BitReaderFill, FirstFillAsksForAMultipleOf16) {
  reader.readTop = 5;
  ASSERT_TRUE(reader.fillInput());
  EXPECT_EQ(reader.readTop, 5 + 32752);
  EXPECT_EQ(reader.readBorder, reader.readTop - 30);
  EXPECT_EQ(reader.buffer[5], 0);
  EXPECT_EQ(reader.buffer[6], 7);
}

// At bytePos 16384 exactly, the tail stays put. One byte further, the 16383 unread bytes move to
// the start and bitPos is kept. New bytes follow the tail, so buffer[0] is the channel's byte
// 16385 and buffer[16383] its byte 32768.
TEST_F(BitReaderFill, MovesTheTailOnlyPastHalfTheBuffer) {
  ASSERT_TRUE(reader.fillInput());
  ASSERT_EQ(reader.readTop, 32768);
  reader.bytePos = 16384;
  reader.bitPos = 3;
  ASSERT_TRUE(reader.fillInput());  // exactly 16,384: nothing moves, nothing fits
  EXPECT_EQ(reader.bytePos, 16384);
  EXPECT_EQ(reader.readTop, 32768);
  EXPECT_EQ(reader.readBorder, 32768 - BitReader::kItemMargin) << "a full buffer is not the end of the data";
  reader.bytePos = 16385;
  ASSERT_TRUE(reader.fillInput());
  EXPECT_EQ(reader.bytePos, 0);
  EXPECT_EQ(reader.bitPos, 3);
  EXPECT_EQ(reader.buffer[0], uint8_t(16385 * 7));
  EXPECT_EQ(reader.readTop, 16383 + 16384);  // tail plus a multiple of 16
  EXPECT_EQ(reader.buffer[16383], uint8_t(32768 * 7));
}

// With 100 bytes, the first fill leaves readBorder a margin short of readTop, and a fill that gets
// nothing raises it to readTop. A bytePos exactly at the end still passes. One byte past fails
// without reading, and so does a channel failure.
TEST_F(BitReaderFill, EndOfDataShowsWhenTheReaderPassesIt) {
  channel.packed.resize(100);
  ASSERT_TRUE(reader.fillInput());
  EXPECT_EQ(reader.readTop, 100);
  EXPECT_EQ(reader.readBorder, 100 - BitReader::kItemMargin);
  ASSERT_TRUE(reader.fillInput());  // 0 bytes: still true, nothing changes
  EXPECT_EQ(reader.readTop, 100);
  // With nothing more to come, items run to the end without refills.
  EXPECT_EQ(reader.readBorder, 100);
  reader.bytePos = 100;
  EXPECT_TRUE(reader.fillInput());
  reader.bytePos = 101;
  int reads = channel.readCalls;
  EXPECT_FALSE(reader.fillInput());
  EXPECT_EQ(channel.readCalls, reads) << "nothing is read once past the data";
  channel.failAt = 0;
  reader.bytePos = 0;
  EXPECT_FALSE(reader.fillInput());
}

}  // namespace
