/*
 * Writes PPMd block headers and starts the model and range coder to match them. startBlock checks
 * the order and arena size, then writes a flags byte, the MaxMB byte and an optional escape byte,
 * and starts a fresh model. continueBlock writes only flags and the escape byte and keeps the
 * current model.
 */
#include "pack/ppmd_encoder.h"

#include "unpack/ppmd_decoder.h"

int PpmEncoder::orderCode(int order) {
  if (order >= 2 && order <= 16) return order - 1;
  // Orders above 16 go in steps of three, so order 19 gives code 16 and order 22 gives code 17.
  if (order > 16 && order <= PpmModel::kMaxOrder && (order - 16) % 3 == 0) return (order - 16) / 3 + 15;
  return -1;
}

bool PpmEncoder::startBlock(int order, int maxMB, int escape) {
  int code = orderCode(order);
  if (code < 0 || maxMB < 0 || maxMB > 255) return false;
  int flags = PpmDecoder::kFlagBlock | PpmDecoder::kFlagReset | code;
  if (escape >= 0) flags |= PpmDecoder::kFlagEscape;
  out_->push_back(static_cast<uint8_t>(flags));
  out_->push_back(static_cast<uint8_t>(maxMB));
  if (escape >= 0) out_->push_back(static_cast<uint8_t>(escape));
  // The arena size comes from the decoder's own formula, so both sides run the same model.
  model_.start(order, PpmDecoder::arenaSize(maxMB));
  coder_.start();
  return true;
}

bool PpmEncoder::continueBlock(int escape) {
  if (!model_.hasContext()) return false;
  int flags = PpmDecoder::kFlagBlock;
  if (escape >= 0) flags |= PpmDecoder::kFlagEscape;
  out_->push_back(static_cast<uint8_t>(flags));
  if (escape >= 0) out_->push_back(static_cast<uint8_t>(escape));
  coder_.start();
  return true;
}
