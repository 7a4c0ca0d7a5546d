#include "pack/bit_writer.h"

#include <cstddef>

void BitWriter::write(uint32_t value, int count) {
  if (count <= 0) return;
  // The whole field at once: top up the open byte, then whole bytes, then
  // the rest into a new open byte (its low bits stay zero until written).
  uint32_t field = count >= 32 ? value : value & ((uint32_t(1) << count) - 1);
  int used = int(bitCount_ & 7);
  bitCount_ += uint64_t(count);
  if (used != 0) {
    int room = 8 - used;
    if (count <= room) {
      bytes_.back() |= uint8_t(field << (room - count));
      return;
    }
    count -= room;
    bytes_.back() |= uint8_t(field >> count);
  }
  while (count >= 8) {
    count -= 8;
    bytes_.push_back(uint8_t(field >> count));
  }
  if (count > 0) bytes_.push_back(uint8_t(field << (8 - count)));
}

void BitWriter::alignToByte() { bitCount_ = (bitCount_ + 7) & ~uint64_t(7); }

void BitWriter::appendBytes(const std::vector<uint8_t>& data) {
  alignToByte();
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  bitCount_ += uint64_t(data.size()) * 8;
}
