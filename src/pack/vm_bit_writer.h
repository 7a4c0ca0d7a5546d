// Bits written most significant first, the way filter records and filter
// bytecode are read back, and the variable-length number of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VmBitWriter {
 public:
  // The low `count` bits of `value` (count 0..32), the highest first.
  void putBits(uint32_t value, int count);
  void putByte(uint8_t value) { putBits(value, 8); }
  // The shortest form of the variable-length number.
  void putNumber(uint32_t value);
  // Pads the last byte with zero bits.
  std::vector<uint8_t> bytes() const { return bytes_; }
  size_t bitCount() const { return bitCount_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bitCount_ = 0;
};
