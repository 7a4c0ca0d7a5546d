// The benchmark's data path for the LZ decoder: packed bytes from memory,
// output into a buffer, without archive, decryption or CRC, so that only the
// decoder is timed (the peers are timed the same way: memory to memory, no
// checksum).
#pragma once

#include <cstddef>
#include <cstdint>

#include "unpack/unpack_io.h"

class MemoryIO : public UnpackIO {
 public:
  // Starts a file: `packed` is read from its start, output goes to `output`.
  void start(const uint8_t* packed, size_t packedSize, uint8_t* output, size_t outputCapacity);

  int readPacked(uint8_t* buffer, int count) override;
  void writeUnpacked(const uint8_t* data, size_t size) override;

  size_t outputSize = 0;
  bool overflow = false;

 private:
  const uint8_t* packed_ = nullptr;
  size_t packedSize_ = 0;
  size_t readPos_ = 0;
  uint8_t* output_ = nullptr;
  size_t outputCapacity_ = 0;
};
