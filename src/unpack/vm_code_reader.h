// Bit input over bytes already in memory: a filter record or a program's
// bytecode. Bits are taken most significant first, like every bit field of
// the packed stream. Only the first `held` bytes are data; the readers of
// records and bytecode may run past them on damaged input, and everything
// beyond reads as zero bits (never as memory outside the bytes given).
#pragma once

#include "common/types.h"

class CodeReader {
 public:
  CodeReader(const uint8_t* data, int held) : bytePos(0), bitPos(0), data_(data), held_(held < 0 ? 0 : held) {}

  // The next 16 bits, the first in the most significant place; no advance.
  uint32_t peek16() const {
    uint32_t bits = (byteAt(bytePos) << 16) | (byteAt(bytePos + 1) << 8) | byteAt(bytePos + 2);
    return (bits >> (8 - bitPos)) & 0xFFFF;
  }
  void skip(int count) {
    int total = bitPos + count;
    bytePos += total >> 3;
    bitPos = total & 7;
  }
  // An n-bit field, n = 1..16.
  uint32_t readBits(int count) {
    uint32_t value = peek16() >> (16 - count);
    skip(count);
    return value;
  }

  // Index of the byte holding the next unread bit.
  int32_t bytePos;
  int bitPos;

 private:
  uint32_t byteAt(int32_t index) const {
    return (index >= 0 && index < held_) ? data_[index] : 0;
  }

  const uint8_t* data_;
  int32_t held_;
};

// The variable-length number of filter records and bytecode: a 2-bit form
// selector, then 4, 8 (or 4 zero bits and 8 for -256..-1), 16 or 32 bits.
uint32_t readNumber(CodeReader* reader);
