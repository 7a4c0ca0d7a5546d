/*
 * Owns the BitReader's single input allocation: creates and zeroes it, frees it, and loads an
 * in-memory record for reading from its first bit.
 */
#include "unpack/bit_reader.h"

#include "common/memory.h"

BitReader::BitReader()
    : buffer(nullptr), bytePos(0), bitPos(0), readTop(0), readBorder(0), source(nullptr) {}

BitReader::~BitReader() { release(buffer); }

bool BitReader::createBuffer() {
  if (buffer == nullptr) {
    // Allocated once and reused. Every call zeroes the buffer and its slack again.
    buffer = static_cast<uint8_t*>(allocate(kBufferSize + kSlack));
    if (buffer == nullptr) return false;
  }
  fillMemory(buffer, 0, kBufferSize + kSlack);
  return true;
}

void BitReader::setData(const uint8_t* data, int size) {
  if (size < 0) size = 0;
  if (size > kBufferSize) size = kBufferSize;
  copyMemory(buffer, data, size);
  fillMemory(buffer + size, 0, kBufferSize + kSlack - size);
  bytePos = 0;
  bitPos = 0;
  readTop = size;
  // Goes negative when size is below kItemMargin.
  readBorder = size - kItemMargin;
}
