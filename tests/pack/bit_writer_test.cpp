// The bit writer against a plain one-bit-at-a-time model: fields of every
// width from every bit position, with alignment and whole bytes between.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pack/bit_writer.h"

namespace {

// The order the decoders read: most significant bit first, the last byte
// padded with zero bits.
class ModelBits {
 public:
  void write(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; i--) push((value >> i) & 1);
  }
  void align() {
    while (bits_ % 8 != 0) bits_++;
  }
  void appendBytes(const std::vector<uint8_t>& data) {
    align();
    for (uint8_t b : data) write(b, 8);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint64_t bitCount() const { return bits_; }

 private:
  void push(uint32_t bit) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= uint8_t(0x80 >> (bits_ % 8));
    bits_++;
  }
  std::vector<uint8_t> bytes_;
  uint64_t bits_ = 0;
};

TEST(BitWriter, FieldsOfEveryWidthFromEveryBitPosition) {
  for (int lead = 0; lead < 8; lead++) {
    for (int count = 0; count <= 32; count++) {
      BitWriter writer;
      ModelBits model;
      writer.write(0x5A, lead);
      model.write(0x5A, lead);
      // High bits above the field must not leak into the stream.
      const uint32_t values[] = {0xFFFFFFFFu, 0x80000001u, 0x12345678u, 0};
      for (uint32_t value : values) {
        writer.write(value, count);
        model.write(count == 32 ? value : value & ((uint32_t(1) << count) - 1), count);
      }
      ASSERT_EQ(writer.bitCount(), model.bitCount()) << "lead " << lead << " count " << count;
      ASSERT_EQ(writer.bytes(), model.bytes()) << "lead " << lead << " count " << count;
    }
  }
}

TEST(BitWriter, RandomFieldsWithAlignmentAndWholeBytes) {
  std::mt19937 random(11);
  BitWriter writer;
  ModelBits model;
  for (int step = 0; step < 20000; step++) {
    uint32_t kind = random() % 40;
    if (kind == 0) {
      writer.alignToByte();
      model.align();
    } else if (kind == 1) {
      std::vector<uint8_t> data(random() % 5);
      for (auto& b : data) b = uint8_t(random());
      writer.appendBytes(data);
      model.appendBytes(data);
    } else {
      int count = int(random() % 33);
      uint32_t value = random();
      writer.write(value, count);
      model.write(count == 32 ? value : value & ((uint32_t(1) << count) - 1), count);
    }
  }
  EXPECT_EQ(writer.bitCount(), model.bitCount());
  EXPECT_EQ(writer.bytes(), model.bytes());
}

}  // namespace
