// Bit fields written most significant bit first, the order the decoders
// read them in.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
 public:
  // Appends the low `count` bits of `value` (count 0..32).
  void write(uint32_t value, int count);
  // Pads the last byte with zero bits.
  void alignToByte();
  void writeByte(uint8_t value) { write(value, 8); }
  // Aligns, then appends whole bytes (a PPMd block, for example).
  void appendBytes(const std::vector<uint8_t>& data);
  uint64_t bitCount() const { return bitCount_; }
  // The bytes written so far, the last one padded with zero bits.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bitCount_ = 0;
};
