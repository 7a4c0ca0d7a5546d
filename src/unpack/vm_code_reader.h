// Reading filter records and bytecode through a BitReader loaded with
// setData. Length fields in the data can drive these readers far past the
// 32,768 bytes a reader holds; these reads give zero bits there (as for the
// zero-filled bytes between the data and the buffer's end) instead of
// touching memory beyond the buffer.
#pragma once

#include "common/types.h"
#include "unpack/bit_reader.h"

// The next 16 bits, the first in the most significant place; no advance.
inline uint32_t peekCode16(const BitReader* reader) {
  if (reader->bytePos >= BitReader::kBufferSize) return 0;
  return reader->peek16();
}

// An n-bit field, n = 1..16.
inline uint32_t readCodeBits(BitReader* reader, int count) {
  uint32_t value = peekCode16(reader) >> (16 - count);
  reader->skip(count);
  return value;
}

// The variable-length number of filter records and bytecode: a 2-bit form
// selector, then 4, 8 (or 4 zero bits and 8 for -256..-1), 16 or 32 bits.
uint32_t readNumber(BitReader* reader);
