#include "pack/bit_writer.h"

void BitWriter::write(uint32_t value, int count) {
  // Whole bytes at a time once aligned; the rest bit by bit.
  while (count >= 8 && (bitCount_ & 7) == 0) {
    count -= 8;
    bytes_.push_back(uint8_t(value >> count));
    bitCount_ += 8;
  }
  if (count > 0) writeSlow(value, count);
}

void BitWriter::writeSlow(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; i--) {
    int bitInByte = int(bitCount_ & 7);
    if (bitInByte == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> bitInByte);
    bitCount_++;
  }
}

void BitWriter::alignToByte() { bitCount_ = (bitCount_ + 7) & ~uint64_t(7); }

void BitWriter::appendBytes(const std::vector<uint8_t>& data) {
  alignToByte();
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  bitCount_ += uint64_t(data.size()) * 8;
}
