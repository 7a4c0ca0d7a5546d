/*
 * Appends bits most significant first into a growing byte vector, opening a new zero byte whenever
 * the bit count reaches a multiple of eight.
 */
#include "pack/vm_bit_writer.h"

void VmBitWriter::putBits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; i--) {
    if (bitCount_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bitCount_ % 8));
    bitCount_++;
  }
}

void VmBitWriter::putNumber(uint32_t value) {
  if (value < 16) {
    putBits(0, 2);
    putBits(value, 4);
  } else if (value < 256) {
    putBits(1, 2);
    putBits(value, 8);
  } else if (value >= 0xFFFFFF00) {
    putBits(1, 2);
    putBits(0, 4);
    putBits(value & 0xFF, 8);
  } else if (value < 0x10000) {
    putBits(2, 2);
    putBits(value, 16);
  } else {
    putBits(3, 2);
    putBits(value >> 16, 16);
    putBits(value & 0xFFFF, 16);
  }
}
