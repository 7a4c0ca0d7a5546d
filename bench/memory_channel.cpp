/*
 * Feeds the decoder packed bytes from one memory block and gathers its output in a caller's
 * buffer; start resets both positions and the overflow flag before each file.
 */
#include "memory_channel.h"

#include <cstring>

void MemoryIO::start(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputCapacity) {
  packed_ = packed;
  packedSize_ = packedSize;
  readPos_ = 0;
  output_ = output;
  outputCapacity_ = outputCapacity;
  outputSize = 0;
  overflow = false;
}

int MemoryIO::readPacked(uint8_t* buffer, int count) {
  size_t n = packedSize_ - readPos_;
  if (n > size_t(count)) n = size_t(count);
  if (n > 0) std::memcpy(buffer, packed_ + readPos_, n);
  readPos_ += n;
  return int(n);
}

void MemoryIO::writeUnpacked(const uint8_t* data, size_t size) {
  // Comparing against the remaining room avoids a wrapping sum; a write that does not fit is
  // dropped whole, not cut short.
  if (size > outputCapacity_ - outputSize) {
    overflow = true;
    return;
  }
  std::memcpy(output_ + outputSize, data, size);
  outputSize += size;
}
