// Cuts the parser's tokens into LZ blocks, each coded with its own table
// set. The statistics of x86 code, its data and its relocations change at
// section boundaries that fall anywhere in a parse segment, so the cuts are
// chosen among short units of tokens by the cost of the result: the symbols
// under tables fitted to each block plus what each table set costs to send.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/lz_parser.h"

struct LzSplitSettings {
  // Bytes of data per unit, the places where a block may end.
  uint32_t unitBytes = 2048;
  // Longest block the search considers, in units (the search takes time in
  // proportion). A longer stretch of like data is cut every so often, and
  // the writer merges neighbours that one table set codes more cheaply; 128
  // units packed Wine DLLs no smaller.
  uint32_t maxUnits = 64;
  // What a table set is taken to cost in bits while cuts are chosen (a
  // delta set sent in its shortest form is about this on binaries).
  uint32_t tableBits = 1000;
};

// The blocks, in order, as segments: their tokens, their statistics and the
// history range they cover. `data` is the history the tokens point into.
std::vector<LzSegment> splitIntoBlocks(const std::vector<LzSegment>& segments, const uint8_t* data,
                                       const LzSplitSettings& settings = LzSplitSettings());
