// The carry-less range encoder matching PpmRangeDecoder: whenever the
// interval would straddle a change of its top byte while the range is
// small, the range is cut at that boundary, so no carry ever reaches bytes
// already written.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/ppmd_model.h"

class PpmRangeEncoder : public PpmEncodeCoder {
 public:
  explicit PpmRangeEncoder(std::vector<uint8_t>* out) : out_(out) {}

  void start() {
    low_ = 0;
    range_ = 0xFFFFFFFF;
  }
  void encodeInterval(uint32_t low, uint32_t size, uint32_t total) override;
  void encodeBinary(uint32_t probability, bool escape) override;
  // Writes the four bytes that settle the last interval.
  void flush();
  // False once an interval could not be coded: a total above the range,
  // which the decoder rejects as well (a total can exceed 2^15 only in
  // contexts of nearly 256 symbols at high frequencies).
  bool ok() const { return ok_; }

 private:
  void normalise();

  std::vector<uint8_t>* out_;
  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
  bool ok_ = true;
};
