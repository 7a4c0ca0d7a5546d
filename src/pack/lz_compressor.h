// A simple greedy LZ compressor over LzEncoder: hash chains for new
// distances, the four recent distances, the repeat symbol and short matches,
// with Huffman tables fitted to each block. Good enough for realistic round
// trips and seeds; the real packer is a separate piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/lz_encoder.h"

struct LzCompressorOptions {
  // Tokens per block; every block gets its own table set.
  size_t blockTokens = 1 << 15;
  // Candidates tried per position.
  int chainDepth = 24;
  // How the file's data ends: 0 no end marker (the decoder stops at the
  // file's size or the end of the data), 1 end marker keeping the tables for
  // the next solid file, 2 end marker asking for new tables.
  int endMarker = 1;
  // Send table sets after the first as differences to the previous one.
  bool deltaTables = true;
};

class LzCompressor {
 public:
  explicit LzCompressor(const LzCompressorOptions& options = LzCompressorOptions());
  ~LzCompressor();

  // Packs one file. A solid file may refer to the data of the files before
  // it in the same stream; a non-solid one starts afresh.
  std::vector<uint8_t> packFile(const std::vector<uint8_t>& data, bool solid);

  LzCompressorOptions options;

 private:
  struct Token {
    uint8_t kind;  // 0 literal, 1 match, 2 old distance, 3 repeat, 4 short
    uint8_t index;
    uint32_t length;
    uint32_t distance;
  };
  void insertHash(size_t position);
  uint32_t matchLength(size_t position, uint32_t distance, uint32_t limit) const;
  Token chooseToken(size_t position, size_t end, const LzEncoder& state);
  static void applyToken(LzEncoder& encoder, const Token& token);

  LzEncoder encoder_;
  std::vector<uint8_t> history_;  // every byte of the stream so far
  std::vector<int64_t> head_;
  std::vector<int64_t> chain_;
  std::vector<int64_t> lastPair_;
};
