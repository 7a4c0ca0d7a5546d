// The decoder benchmarks on one corpus: LZ against zlib and libdeflate,
// PPMd against python3-ppmd's C decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench_timer.h"

struct Corpus {
  std::string name;
  std::vector<uint8_t> data;
  std::vector<uint8_t> sevenZip;  // the same data packed by 7zz with PPMd
};

struct PpmdSettings {
  int order = 6;
  int memoryMB = 16;  // arena in MiB for both decoders
};

// Each returns false (after printing why) when a decoder's output differs
// from the corpus.
bool benchLz(const Corpus& corpus, const BenchSettings& settings, int chainDepth);
bool benchPpmd(const Corpus& corpus, const BenchSettings& settings, const PpmdSettings& ppmd);
