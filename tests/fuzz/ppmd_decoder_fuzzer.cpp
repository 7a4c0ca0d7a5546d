// Feeds arbitrary bytes to the PPMd decoder as a block header and its range
// coded symbols. Whatever the bytes, every symbol must come back as 0..255
// or -1 within bounded time and without touching memory outside the arena.
// Each input restarts a model of 1 to 4 MiB, so fewer inputs are run.
// fuzz-runs: 3000
#include <stddef.h>
#include <stdint.h>

#include "unpack/ppmd_byte_source.h"
#include "unpack/ppmd_decoder.h"

namespace {

// The fuzzer's bytes, then zeros, like a bit reader past its data.
class FuzzBytes : public PpmByteSource {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t nextByte() override { return position_ < size_ ? data_[position_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

const int kMaxSymbols = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The memory byte asks for (MaxMB + 1) MiB; keep the harness at 1 to 4
  // MiB per input so that runs stay fast. Everything else is the input's.
  uint8_t header[2] = {static_cast<uint8_t>(data[0] | PpmDecoder::kFlagBlock), static_cast<uint8_t>(data[1] & 3)};
  const bool reset = (header[0] & PpmDecoder::kFlagReset) != 0;
  uint8_t input[1 << 16];
  size_t length = 0;
  input[length++] = header[0];
  if (reset) input[length++] = header[1];
  for (size_t i = 2; i < size && length < sizeof(input); i++) input[length++] = data[i];

  static PpmDecoder decoder;  // kept across inputs, like a solid stream's
  FuzzBytes source(input, length);
  int escape = 2;
  if (!decoder.startBlock(source, escape)) return 0;
  for (int i = 0; i < kMaxSymbols; i++) {
    const int symbol = decoder.decodePpmSymbol();
    if (symbol < 0) break;
    if (symbol > 255) __builtin_trap();
    // The decoder relies on this unchecked: whatever the bytes, the model
    // only ever makes sound contexts.
    if (!decoder.model().contextInUnits()) __builtin_trap();
  }
  return 0;
}
