// The fixed alphabets and code tables of the 2.9 method's LZ blocks: the
// one definition the decoder reads them by and the packer writes them by.
#pragma once

#include "common/types.h"

// Every distance reaches back into this window.
const uint32_t kWindowSize = 0x400000;
const uint32_t kWindowMask = kWindowSize - 1;

const int kLengthSlots = 28;
const int kDistanceSlots = 60;
const int kShortDistances = 8;

// Main-table symbols: 0..255 are literals.
const uint32_t kSymbolEndOfBlock = 256;
const uint32_t kSymbolFilter = 257;
const uint32_t kSymbolRepeat = 258;         // the last match again
const uint32_t kSymbolOldDistance = 259;    // ..262: recent distance 0..3, a length slot follows
const uint32_t kSymbolShortDistance = 263;  // ..270: a 2-byte match, short distance slot 0..7
const uint32_t kSymbolLongMatch = 271;      // ..298: length slot 0..27, a distance slot follows

// Low-distance symbol that reuses the previous low 4 bits for this match
// and the next 15 that use the low-distance table.
const uint32_t kLowDistRepeatSymbol = 16;
const int kLowDistRepeatCount = 15;

// Longest code length of every table; lengths are the low 4 bits of their
// byte.
const int kMaxCodeLength = 15;

// Alphabets of one table set, in the order their code lengths are sent.
const int kMainSymbols = int(kSymbolLongMatch) + kLengthSlots;  // 299
const int kDistSymbols = kDistanceSlots;
const int kLowDistSymbols = int(kLowDistRepeatSymbol) + 1;  // 16 low-bit values and the repeat
const int kRepLenSymbols = kLengthSlots;
const int kTableSetLengths = kMainSymbols + kDistSymbols + kLowDistSymbols + kRepLenSymbols;  // 404
// Where each alphabet's lengths start in a table set.
const int kDistLengthsAt = kMainSymbols;
const int kLowDistLengthsAt = kDistLengthsAt + kDistSymbols;
const int kRepLenLengthsAt = kLowDistLengthsAt + kLowDistSymbols;
// The code the lengths are sent in. Items 0..15 are a length (when the
// set keeps the previous one, the difference to its length, modulo 16);
// the others are runs: the length before again, or zeros, 3..10 times with
// 3 bits of count or 11..138 times with 7 bits.
const int kLengthCodeSymbols = 20;
const uint32_t kItemRepeatShort = 16;
const uint32_t kItemRepeatLong = 17;
const uint32_t kItemZerosShort = 18;
const uint32_t kItemZerosLong = 19;
const uint32_t kShortRunMin = 3;
const int kShortRunBits = 3;
const uint32_t kLongRunMin = 11;
const int kLongRunBits = 7;
const uint32_t kLongRunMax = kLongRunMin + (1u << kLongRunBits) - 1;  // 138
// The 20 lengths of that code go as nibbles; 15 is followed by a nibble n:
// 0 for the length 15 itself, else a run of n + 2 zero lengths.
const uint32_t kNibbleEscape = 15;
const uint32_t kNibbleZeroRunBase = 2;
const int kNibbleZeroRunMin = int(kNibbleZeroRunBase) + 1;   // 3
const int kNibbleZeroRunMax = int(kNibbleZeroRunBase) + 15;  // 17

// Distance slots from this one on send their low 4 extra bits through the
// low-distance table (they all have at least 4).
const uint32_t kFirstLowDistSlot = 10;

// Shortest copies: a new distance's length slot counts from 3, a recent
// distance's from 2; a short-distance match is always 2 bytes.
const uint32_t kMinMatchLength = 3;
const uint32_t kMinRepLength = 2;
const uint32_t kShortMatchLength = 2;
// A length slot with its extra bits codes a value 0..255.
const uint32_t kLengthValues = 256;
// A new-distance match is one byte longer from this distance on, and one
// more from the next.
const uint32_t kLongerMatchDistance = 0x2000;
const uint32_t kLongestMatchDistance = 0x40000;

// Eight slots of 0 extra bits, then four each of 1..5; each base is the one
// before plus 2^(its extra bits).
const uint8_t kLengthBase[kLengthSlots] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                           24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t kLengthBits[kLengthSlots] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

constexpr uint8_t kShortBase[kShortDistances] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kShortBits[kShortDistances] = {2, 2, 3, 4, 5, 6, 6, 6};

// Distance slots: 4 slots of 0 extra bits, two each of 1..15, fourteen of 16
// and twelve of 18; each base is the one before plus 2^(its extra bits), so
// slot 59 starts at 3,932,160 and its 18 bits reach the window's last
// distance. Built by the compiler: a table in read-only data, no start-up.
struct DistanceSlotTable {
  uint32_t base[kDistanceSlots];
  uint8_t bits[kDistanceSlots];
};

constexpr DistanceSlotTable makeDistanceSlotTable() {
  // Slots per extra-bit count 0..18.
  const uint8_t slotsPerBits[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  DistanceSlotTable table = {};
  int slot = 0;
  uint32_t base = 0;
  for (int bits = 0; bits < 19; bits++) {
    for (int i = 0; i < slotsPerBits[bits]; i++) {
      table.base[slot] = base;
      table.bits[slot] = uint8_t(bits);
      base += 1u << bits;
      slot++;
    }
  }
  return table;
}

inline constexpr DistanceSlotTable kDistanceSlotTable = makeDistanceSlotTable();
static_assert(kDistanceSlotTable.base[kDistanceSlots - 1] + (1u << kDistanceSlotTable.bits[kDistanceSlots - 1]) ==
                  kWindowSize,
              "the last distance slot ends at the window size");
