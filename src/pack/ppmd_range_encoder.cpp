/*
 * Range encoder that appends bytes to out_. encodeInterval splits the range by a frequency total,
 * and encodeBinary splits it by a 14-bit probability. Both then call normalise, which shifts out
 * settled top bytes, and flush writes the last four bytes of low_.
 */
#include "pack/ppmd_range_encoder.h"

namespace {
const uint32_t kTop = 1 << 24;
const uint32_t kBottom = 1 << 15;
}  // namespace

void PpmRangeEncoder::encodeInterval(uint32_t low, uint32_t size, uint32_t total) {
  range_ /= total;
  if (range_ == 0) {
    // Keep going with a usable range so that the caller ends normally.
    ok_ = false;
    range_ = 1;
  }
  low_ += low * range_;
  range_ *= size;
  normalise();
}

void PpmRangeEncoder::encodeBinary(uint32_t probability, bool escape) {
  // Probabilities are out of 2^14, so a probability of 4096 keeps a quarter of the range.
  range_ >>= 14;
  if (escape) {
    low_ += probability * range_;
    range_ *= (1 << 14) - probability;
  } else {
    range_ *= probability;
  }
  normalise();
}

void PpmRangeEncoder::normalise() {
  for (;;) {
    if ((low_ ^ (low_ + range_)) >= kTop) {
      if (range_ >= kBottom) return;
      // This is the distance from low_ up to the next multiple of 2^15, so the interval stops at
      // that boundary and no carry can occur.
      range_ = (0 - low_) & (kBottom - 1);
    }
    out_->push_back(static_cast<uint8_t>(low_ >> 24));
    low_ <<= 8;
    range_ <<= 8;
  }
}

void PpmRangeEncoder::flush() {
  for (int i = 0; i < 4; i++) {
    out_->push_back(static_cast<uint8_t>(low_ >> 24));
    low_ <<= 8;
  }
}
