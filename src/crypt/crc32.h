// CRC-32 with the reflected polynomial 0xEDB88320. The routine applies no
// inversion of its own: callers start at 0xFFFFFFFF and complement the end.
#pragma once

#include "common/types.h"

const uint32_t kCrcInitial = 0xFFFFFFFF;

// Builds the table; also done on first use.
void crc32Init();
uint32_t crc32Update(uint32_t value, const void* data, size_t length);
// The standard CRC-32 of a buffer (initial value and final complement).
inline uint32_t crc32Of(const void* data, size_t length) { return ~crc32Update(kCrcInitial, data, length); }

// The ways crc32Update may take, all giving the same values; open for tests
// and benchmarks. The byte-wise one is the definition.
uint32_t crc32UpdateBytewise(uint32_t value, const uint8_t* bytes, size_t length);
uint32_t crc32UpdateSliced(uint32_t value, const uint8_t* bytes, size_t length);

// The process-wide table of the byte-wise algorithm.
extern uint32_t crcTable[256];
