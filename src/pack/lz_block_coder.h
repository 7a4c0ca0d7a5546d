// Turns the parsers' tokens into LZ blocks: symbol statistics, the code
// lengths fitted to them, the price of each token under a table set (the
// optimal parser's cost model), the size of a block for the splitter, and
// the symbols themselves through LzEncoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/lz_encoder.h"
#include "pack/lz_token.h"

// Symbol counts of a stretch of tokens, in table-set order, and the raw
// extra bits they need besides their codes.
struct LzSymbolStats {
  uint32_t counts[kTableSetLengths] = {};
  uint64_t extraBits = 0;

  void add(const LzToken& token, uint8_t literalByte);
  void addFilterRecord(size_t recordBytes);
  void merge(const LzSymbolStats& other);
};

// Code lengths fitted to the statistics. Symbol 256 always gets a code:
// the block or the file after it may have to end with it.
LzTableLengths fitTables(const LzSymbolStats& stats);
// Code lengths for a block sent after a table set of `previous`: besides
// the fit to the statistics alone, fits drawn part of the way towards the
// previous lengths are tried, and the one with the fewest bits of symbols
// and table set together is kept. A length that stays as it was costs
// almost nothing to send, so a symbol a few bits off its best length often
// pays for itself.
LzTableLengths fitTablesAfter(const LzSymbolStats& stats, const std::vector<uint8_t>& previous, bool shortest);
// Code lengths for pricing a parse after one made these statistics: every
// symbol gets a code, the unused ones a long one, so that a choice the
// statistics have not seen yet is priced by what it would cost rather than
// shut out.
LzTableLengths pricingTables(const LzSymbolStats& stats);
// Bits of the symbols under the given lengths (unused symbols without a
// code cost nothing: a fitted table has a code for every used one).
uint64_t symbolBits(const LzSymbolStats& stats, const LzTableLengths& tables);
// Bits of a table set sent after `previous`: in its shortest form (see
// LzTableOptions::shortest), or a quick estimate of greedy differences.
uint64_t tableSetBits(const LzTableLengths& tables, const std::vector<uint8_t>& previous, bool shortest);
// True when every used symbol has a code in `tables`.
bool tablesCover(const LzSymbolStats& stats, const LzTableLengths& tables);

// Prices in bits of each kind of token under a table set; symbols without
// a code get a penalty price, so that a parse priced by an earlier block's
// tables still prefers what those tables can say.
class LzPrices {
 public:
  LzPrices();  // a neutral first guess: literals 8 bits, matches by size
  explicit LzPrices(const LzTableLengths& tables);

  uint32_t literal(uint8_t value) const { return main_[value]; }
  uint32_t match(uint32_t length, uint32_t distance) const {
    return matchLength(length, distance) + this->distance(distance);
  }
  // The two parts of a match's price: its length (which depends on the
  // distance only through the decoder's bonus) and its distance.
  uint32_t matchLength(uint32_t length, uint32_t distance) const {
    return matchLength_[length - lzMinMatch(distance)];
  }
  uint32_t distance(uint32_t distance) const;
  // The same, with the distance's slot already known (lzDistanceSlot).
  uint32_t distanceInSlot(uint32_t distance, uint32_t slot) const {
    return slotPrice_[slot] + (slot < kFirstLowDistSlot ? 0 : lowDist_[(distance - 1) & 15]);
  }
  uint32_t rep(int index, uint32_t length) const { return repSymbol(index) + repLength_[length - kMinRepLength]; }
  // The parts of a recent distance's price: its symbol, and its length.
  uint32_t repSymbol(int index) const { return main_[kSymbolOldDistance + index]; }
  // Length prices by length - shortest length, of new-distance matches
  // (whose shortest length depends on the distance) and of recent ones.
  const uint32_t* matchLengths() const { return matchLength_; }
  const uint32_t* repLengths() const { return repLength_; }
  uint32_t repeatLast() const { return main_[kSymbolRepeat]; }
  uint32_t shortMatch(uint32_t distance) const { return shortMatch_[distance]; }

 private:
  void fill(const uint8_t* lengths);
  uint32_t main_[kMainSymbols];
  uint32_t dist_[kDistSymbols];
  uint32_t lowDist_[kLowDistSymbols];
  uint32_t repLen_[kRepLenSymbols];
  uint32_t matchLength_[kLengthValues];  // by length - shortest length
  uint32_t repLength_[kLengthValues];
  // A distance slot's symbol and the extra bits sent raw (all but the low
  // four from the low-distance slots on).
  uint32_t slotPrice_[kDistSymbols];
  uint32_t shortMatch_[kShortMaxDistance + 1];  // by distance 1..256
};

// The distance slot (0..59) of a distance of the window.
uint32_t lzDistanceSlot(uint32_t distance);

// Writes one token with the encoder; the encoder's own distance state must
// agree with the parser's (a mismatch throws std::logic_error).
void emitToken(LzEncoder& encoder, const LzToken& token, uint8_t literalByte);
