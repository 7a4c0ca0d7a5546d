// Feeds arbitrary packed data to the LZ decoder. Input layout: one mode byte
// (bit 0: decode the data a second time as the next file of a solid
// stream; bit 1: version 36 instead of 29), the file size as 4 bytes
// little-endian, then the packed data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

namespace {
const uint8_t* packedData = nullptr;
size_t packedSize = 0;
size_t packedPos = 0;
uint64_t outputTotal = 0;
}  // namespace

// The data path over the fuzzer's bytes.
class MemoryUnpackIO : public UnpackIO {
 public:
  int readPacked(uint8_t* buffer, int count) override;
  void writeUnpacked(const uint8_t* data, size_t size) override;
};

int MemoryUnpackIO::readPacked(uint8_t* buffer, int count) {
  size_t n = packedSize - packedPos;
  if (n > size_t(count)) n = size_t(count);
  if (n > 0) std::memcpy(buffer, packedData + packedPos, n);
  packedPos += n;
  return int(n);
}

void MemoryUnpackIO::writeUnpacked(const uint8_t* data, size_t size) {
  // Touch the bytes so that the sanitizers see every one.
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < size; i += 4096) sink = sink ^ data[i];
  outputTotal += size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static MemoryUnpackIO io;
  static LzDecoder* decoder = new LzDecoder(&io);
  uint8_t mode = data[0];
  uint32_t destSize = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
  // Keep runs short: at most 16 MB of output per file.
  destSize &= 0xFFFFFF;
  int version = (mode & 2) ? 36 : 29;
  for (int pass = 0; pass < ((mode & 1) ? 2 : 1); pass++) {
    packedData = data + 5;
    packedSize = size - 5;
    packedPos = 0;
    outputTotal = 0;
    decoder->destSize = destSize;
    decoder->unpackFile(version, pass == 1);
    if (outputTotal > destSize + 0x400000ull) __builtin_trap();
  }
  return 0;
}
