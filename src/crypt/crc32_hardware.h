// CRC-32 by carry-less multiplication, for processors that have it (see
// cpuHasCarrylessMultiply). Gives exactly the values of crc32UpdateSliced.
#pragma once

#include "common/types.h"

// Shorter runs are not worth the set-up.
const size_t kCrcHardwareMinimum = 64;

// The folding constants: x^n mod P for the fold distances, bit-reflected
// into the upper half of a 64-bit word. Computed by crc32Init.
extern uint64_t crcFoldConstants[4];
void crc32ComputeFoldConstants();

uint32_t crc32UpdateHardware(uint32_t value, const uint8_t* bytes, size_t length);
