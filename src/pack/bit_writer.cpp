#include "pack/bit_writer.h"

void BitWriter::write(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; i--) {
    int bitInByte = int(bitCount_ & 7);
    if (bitInByte == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> bitInByte);
    bitCount_++;
  }
}

void BitWriter::alignToByte() { bitCount_ = (bitCount_ + 7) & ~uint64_t(7); }
