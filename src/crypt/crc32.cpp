#include "crypt/crc32.h"

namespace {
uint32_t crcTable[256];
}

void crc32Init() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t value = i;
    for (int step = 0; step < 8; step++) value = (value & 1) ? (value >> 1) ^ 0xEDB88320 : value >> 1;
    crcTable[i] = value;
  }
}

uint32_t crc32Update(uint32_t value, const void* data, size_t length) {
  if (crcTable[1] == 0) crc32Init();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; i++) value = crcTable[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}
