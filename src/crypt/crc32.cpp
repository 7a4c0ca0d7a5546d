#include "crypt/crc32.h"

#include "crypt/crc32_hardware.h"
#include "crypt/cpu_features.h"

// crcTable is the table of the byte-wise algorithm; crcSlices[k][b] is the
// CRC contribution of byte b followed by k zero bytes, which lets eight
// bytes be folded in per step with eight independent look-ups.
uint32_t crcTable[256];
uint32_t crcSlices[8][256];

void crc32Init() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t value = i;
    for (int step = 0; step < 8; step++) value = (value & 1) ? (value >> 1) ^ 0xEDB88320 : value >> 1;
    crcSlices[0][i] = value;
  }
  for (int k = 1; k < 8; k++)
    for (int i = 0; i < 256; i++) {
      const uint32_t previous = crcSlices[k - 1][i];
      crcSlices[k][i] = (previous >> 8) ^ crcSlices[0][previous & 0xFF];
    }
  crc32ComputeFoldConstants();
  // Filled last: a non-zero entry 1 tells every later call that all is built.
  for (int i = 0; i < 256; i++) crcTable[i] = crcSlices[0][i];
}

uint32_t crc32UpdateBytewise(uint32_t value, const uint8_t* bytes, size_t length) {
  if (crcTable[1] == 0) crc32Init();
  for (size_t i = 0; i < length; i++) value = crcTable[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}

namespace {

inline uint32_t loadLittleEndian(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

uint32_t crc32UpdateSliced(uint32_t value, const uint8_t* bytes, size_t length) {
  if (crcTable[1] == 0) crc32Init();
  while (length > 0 && (reinterpret_cast<uintptr_t>(bytes) & 7) != 0) {
    value = crcTable[(value ^ *bytes++) & 0xFF] ^ (value >> 8);
    length--;
  }
  for (; length >= 8; bytes += 8, length -= 8) {
    const uint32_t low = loadLittleEndian(bytes) ^ value;
    const uint32_t high = loadLittleEndian(bytes + 4);
    value = crcSlices[7][low & 0xFF] ^ crcSlices[6][(low >> 8) & 0xFF] ^ crcSlices[5][(low >> 16) & 0xFF] ^
            crcSlices[4][low >> 24] ^ crcSlices[3][high & 0xFF] ^ crcSlices[2][(high >> 8) & 0xFF] ^
            crcSlices[1][(high >> 16) & 0xFF] ^ crcSlices[0][high >> 24];
  }
  for (size_t i = 0; i < length; i++) value = crcTable[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}

uint32_t crc32Update(uint32_t value, const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (length >= kCrcHardwareMinimum && cpuHasCarrylessMultiply())
    return crc32UpdateHardware(value, bytes, length);
  return crc32UpdateSliced(value, bytes, length);
}
