// The carry-less range decoder of PPMd blocks: 32-bit registers, one byte
// per normalisation step. The encoder keeps the interval from straddling a
// carry by cutting the range short when its top bytes would not settle.
#pragma once

#include "common/types.h"
#include "unpack/bit_reader.h"
#include "unpack/ppmd_byte_source.h"
#include "unpack/ppmd_model.h"

// Where the range decoder takes its bytes: straight from the LZ decoder's
// input buffer, refilled as the LZ items are, or from a byte source (tests
// and tools). The buffer path is inline, a few instructions per byte.
class PpmInput {
 public:
  PpmInput() : reader_(nullptr), source_(nullptr) {}
  explicit PpmInput(BitReader* reader) : reader_(reader), source_(nullptr) {}
  explicit PpmInput(PpmByteSource* source) : reader_(nullptr), source_(source) {}

  uint8_t nextByte() {
    if (reader_ == nullptr) return source_->nextByte();
    int32_t position = reader_->bytePos;
    if (position > kRefillPoint) return nextByteAtEdge();
    reader_->bytePos = position + 1;
    return reader_->buffer[position];
  }

 private:
  // Past this position the buffer is refilled first, as before an LZ item.
  static constexpr int32_t kRefillPoint = BitReader::kBufferSize - BitReader::kItemMargin;
  // Past the data a failed refill leaves bytePos growing; one PPMd item (a
  // filter record may take 65,538 symbols) could otherwise carry it beyond
  // the buffer. There the input serves zeros and stays put, still beyond
  // readTop, so the LZ decoder's next item check ends the file.
  static constexpr int32_t kLastReadable = BitReader::kBufferSize + BitReader::kSlack - 4;

  // The refill's outcome is not looked at: the LZ decoder's per-item check
  // ends the file when the data has run out.
  uint8_t nextByteAtEdge();

  BitReader* reader_;
  PpmByteSource* source_;
};

// The model's hot path calls these directly (the class is final); forced
// inline so that a symbol's decoding is one function.
#define VOK_PPM_INLINE inline __attribute__((always_inline))

class PpmRangeDecoder final : public PpmDecodeCoder {
 public:
  PpmRangeDecoder() : low(0), code(0), range(0) {}

  // Reads the four bytes that open the code.
  void start(const PpmInput& input) {
    input_ = input;
    low = 0;
    code = 0;
    range = 0xFFFFFFFF;
    for (int i = 0; i < 4; i++) code = code << 8 | input_.nextByte();
  }

  VOK_PPM_INLINE uint32_t getCount(uint32_t total) override {
    range /= total;
    // The range is at least 2^15 here, but a context's total may exceed it;
    // the encoder could not have coded in such a state.
    if (range == 0) return total;
    return (code - low) / range;
  }
  VOK_PPM_INLINE void removeInterval(uint32_t lowCount, uint32_t highCount) override {
    low += range * lowCount;
    range *= highCount - lowCount;
    normalise();
  }
  VOK_PPM_INLINE bool decodeBinary(uint32_t probability) override {
    range >>= 14;
    // (code - low) / range < probability, without the division: the range
    // is below 2^18 and the probability below 2^14, so the product fits.
    uint32_t bound = range * probability;
    if (code - low < bound) {
      range = bound;
      normalise();
      return true;
    }
    low += bound;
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

  VOK_PPM_INLINE void normalise() {
    for (;;) {
      if ((low ^ (low + range)) >= kTop) {
        if (range >= kBottom) return;
        range = (0 - low) & (kBottom - 1);
      }
      code = code << 8 | input_.nextByte();
      range <<= 8;
      low <<= 8;
    }
  }

  PpmInput input_;
};
