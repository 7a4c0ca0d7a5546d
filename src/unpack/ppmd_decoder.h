// PPMd blocks of the packed data: the block header, the model and its
// memory, and the range decoder. The LZ decoder starts a block and then
// asks for one symbol per output byte or escape; the escape protocol is
// its business.
#pragma once

#include "common/types.h"
#include "unpack/ppmd_byte_source.h"
#include "unpack/ppmd_model.h"
#include "unpack/ppmd_range_decoder.h"

class PpmDecoder {
 public:
  // Header flag bits.
  static const int kFlagBlock = 0x80;
  static const int kFlagEscape = 0x40;
  static const int kFlagReset = 0x20;
  static const int kOrderMask = 0x1F;

  // Reads a block header from `source` and starts the range decoder on it;
  // the source is kept for the symbols that follow. A new escape value is
  // stored in `escape`. False when the block cannot be decoded: order 1
  // (which also frees the model memory) or no model to continue.
  bool startBlock(PpmByteSource& source, int& escape) { return startBlock(PpmInput(&source), escape); }
  // The same with the bytes taken from the LZ decoder's reader at its byte
  // position (its bit position is not used).
  bool startBlock(BitReader& reader, int& escape) { return startBlock(PpmInput(&reader), escape); }
  // The next symbol 0..255, or -1 when the data is damaged.
  int decodePpmSymbol() { return model_.decodeSymbol(rangeDecoder_); }
  // Literals straight into a window; see PpmModel::decodeLiterals.
  int decodeLiterals(PpmLiteralRun& run) { return model_.decodeLiterals(rangeDecoder_, run); }

  // The order a header's order code stands for: 2..16 directly, then
  // steps of 3 up to 64; 1 is invalid.
  static int orderFromCode(int orderCode);
  // The arena size for a header's memory byte: (MaxMB + 1) MiB.
  static uint32_t arenaSize(int maxMB) { return static_cast<uint32_t>(maxMB + 1) << 20; }

  const PpmModel& model() const { return model_; }

  // A block that asks for a larger model than `arenaLimit` bytes is not
  // started and sets `arenaRefused`; the caller then leaves the data to a
  // decoder without the limit. No limit by default.
  uint32_t arenaLimit = 0xFFFFFFFF;
  bool arenaRefused = false;

 private:
  bool startBlock(PpmInput input, int& escape);

  PpmModel model_;
  PpmRangeDecoder rangeDecoder_;
};
