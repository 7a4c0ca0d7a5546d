// The byte source of PPMd blocks: whole bytes straight from the LZ
// decoder's input buffer, refilled as the LZ items are.
#pragma once

#include "unpack/bit_reader.h"
#include "unpack/ppmd_byte_source.h"

class LzPpmInput : public PpmByteSource {
 public:
  explicit LzPpmInput(BitReader* input) : input_(input) {}

  // Refills once fewer than BitReader::kItemMargin bytes of the buffer are
  // left (the refill's outcome is not looked at: the LZ decoder's per-item
  // check ends the file when the data has run out).
  uint8_t nextByte() override {
    if (input_->bytePos > BitReader::kBufferSize - BitReader::kItemMargin) input_->fillInput();
    // Past the data a failed refill leaves bytePos growing; one PPMd item
    // (a filter record may take 65,538 symbols) could otherwise carry it
    // beyond the buffer. There the source serves zeros and stays put, still
    // beyond readTop, so the next item check ends the file.
    if (input_->bytePos >= kLastReadable) return 0;
    return input_->buffer[input_->bytePos++];
  }

 private:
  static constexpr int kLastReadable = BitReader::kBufferSize + BitReader::kSlack - 2;
  BitReader* input_;
};
