// The benchmark's data path for the LZ decoder: packed bytes from memory,
// output into a buffer, without archive, decryption or CRC, so that only the
// decoder is timed (the peers are timed the same way: memory to memory, no
// checksum).
#pragma once

#include <cstddef>
#include <cstdint>

struct MemoryChannel {
  const uint8_t* packed = nullptr;
  size_t packedSize = 0;
  size_t readPos = 0;
  uint8_t* output = nullptr;
  size_t outputCapacity = 0;
  size_t outputSize = 0;
  bool overflow = false;
};

// The channel the benchmark's UnpackIO reads from and writes to.
void setMemoryChannel(MemoryChannel* channel);
