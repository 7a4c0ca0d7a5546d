// The carry-less range decoder of PPMd blocks: 32-bit registers, one byte
// per normalisation step. The encoder keeps the interval from straddling a
// carry by cutting the range short when its top bytes would not settle.
#pragma once

#include "common/types.h"
#include "unpack/ppmd_byte_source.h"
#include "unpack/ppmd_model.h"

class PpmRangeDecoder : public PpmDecodeCoder {
 public:
  PpmRangeDecoder() : low(0), code(0), range(0), source_(nullptr) {}

  // Reads the four bytes that open the code.
  void start(PpmByteSource* source) {
    source_ = source;
    low = 0;
    code = 0;
    range = 0xFFFFFFFF;
    for (int i = 0; i < 4; i++) code = code << 8 | source_->nextByte();
  }

  uint32_t getCount(uint32_t total) override {
    range /= total;
    // The range is at least 2^15 here, but a context's total may exceed it;
    // the encoder could not have coded in such a state.
    if (range == 0) return total;
    return (code - low) / range;
  }
  void removeInterval(uint32_t lowCount, uint32_t highCount) override {
    low += range * lowCount;
    range *= highCount - lowCount;
    normalise();
  }
  bool decodeBinary(uint32_t probability) override {
    range >>= 14;
    if ((code - low) / range < probability) {
      range *= probability;
      normalise();
      return true;
    }
    low += range * probability;
    range *= (1 << 14) - probability;
    normalise();
    return false;
  }

  uint32_t low;
  uint32_t code;
  uint32_t range;

 private:
  static const uint32_t kTop = 1 << 24;
  static const uint32_t kBottom = 1 << 15;

  void normalise() {
    for (;;) {
      if ((low ^ (low + range)) >= kTop) {
        if (range >= kBottom) return;
        range = (0 - low) & (kBottom - 1);
      }
      code = code << 8 | source_->nextByte();
      range <<= 8;
      low <<= 8;
    }
  }

  PpmByteSource* source_;
};
