// Where the bits of the LZ streams go, for tuning the parser against other
// packers: every LzEncoder counts the bits it writes by kind, and when the
// environment variable VOK_LZ_STATS is set, adds them to a process-wide
// total at the end of each file and prints the total to standard error when
// the process exits. Costs nothing measurable when unset.
#pragma once

#include <cstdint>

enum LzBitKind {
  kBitsLiteral,        // main symbols 0..255
  kBitsMatchLength,    // a new distance's length symbol and extra bits
  kBitsDistanceSlot,   // its distance slot symbol
  kBitsDistanceExtra,  // its raw distance bits
  kBitsLowDistance,    // its low-distance symbol
  kBitsRecentSymbol,   // symbols 259..262
  kBitsRecentLength,   // their length symbol and extra bits
  kBitsRepeatLast,     // symbol 258
  kBitsShort,          // symbols 263..270 with their extra bits
  kBitsFilter,         // filter records
  kBitsBlockEnd,       // end-of-block symbols and flags
  kBitsTables,         // table sets (with the byte alignment before them)
  kBitsPpmd,           // PPMd blocks
  kBitKinds
};

struct LzBitTally {
  uint64_t bits[kBitKinds] = {};
  uint64_t count[kBitKinds] = {};
};

// True when VOK_LZ_STATS is set.
bool lzBitTallyEnabled();
// Adds one encoder's counts to the process-wide total.
void lzBitTallyAdd(const LzBitTally& tally);
