/*
 * Passes each file's data to one LzCompressor whose match-chain depth follows the level, so solid
 * state stays in it between calls.
 */
#include "cli/pack_codec.h"

#include "archive/blocks.h"
#include "pack/lz_compressor.h"

namespace {

// Match candidates tried per position, by level 1 to 5.
const int kChainDepth[] = {0, 4, 12, 24, 64, 160};

}  // namespace

PackCodec::PackCodec(const PackOptions& options) : level_(options.level) {
  LzCompressorOptions lzOptions;
  // Levels are clamped to 1..5 first: level 0 gets depth 4.
  lzOptions.chainDepth = kChainDepth[level_ < 1 ? 1 : level_ > 5 ? 5 : level_];
  lz_ = std::make_unique<LzCompressor>(lzOptions);
}

PackCodec::~PackCodec() {}

std::vector<uint8_t> PackCodec::pack(const std::vector<uint8_t>& data, bool solid) {
  return lz_->packFile(data, solid);
}

uint8_t PackCodec::method() const { return static_cast<uint8_t>(kMethodStored + level_); }
