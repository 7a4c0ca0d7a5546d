// Writes PPMd blocks: the block header, then range-coded symbols of the
// same model the decoder runs. Symbols are raw 0..255; the escape protocol
// of the packed stream (literal escape byte, end of data, matches) is built
// on top by the caller with the escape value it puts in the header.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/ppmd_range_encoder.h"
#include "unpack/ppmd_model.h"

class PpmEncoder {
 public:
  // Appends to `out`, which must outlive the encoder.
  explicit PpmEncoder(std::vector<uint8_t>* out) : out_(out), coder_(out) {}

  // Writes a header that starts a fresh model of `order` with an arena of
  // (maxMB + 1) MiB, with a new escape value unless `escape` is -1. False
  // (nothing written) for an order the header cannot express or a MaxMB
  // outside 0..255.
  bool startBlock(int order, int maxMB, int escape = -1);
  // Writes a header that goes on with the current model (false when there
  // is none).
  bool continueBlock(int escape = -1);
  void encodeSymbol(int symbol) { model_.encodeSymbol(coder_, symbol); }
  // Settles the range coder; the block's bytes are complete.
  void finishBlock() { coder_.flush(); }
  // False when a symbol could not be coded (see PpmRangeEncoder::ok).
  bool ok() const { return coder_.ok(); }
  const PpmModel& model() const { return model_; }

  // The order code of a header for `order`: 2..16 and 19, 22, .. 64 can be
  // expressed; -1 for any other order.
  static int orderCode(int order);

 private:
  std::vector<uint8_t>* out_;
  PpmModel model_;
  PpmRangeEncoder coder_;
};
