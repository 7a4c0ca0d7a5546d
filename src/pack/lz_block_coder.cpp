#include "pack/lz_block_coder.h"

#include <algorithm>
#include <stdexcept>

#include "pack/table_set_items.h"
#include "unpack/filter_record_format.h"

namespace {

const uint32_t kMissingPenalty = 18;

// Length slot of 0..255 without the checks of lengthSlotOf.
struct LengthSlots {
  uint8_t slot[kLengthValues];
  uint8_t bits[kLengthValues];
  LengthSlots() {
    for (uint32_t v = 0; v < kLengthValues; v++) {
      uint32_t s, e;
      int b;
      lengthSlotOf(v, s, e, b);
      slot[v] = uint8_t(s);
      bits[v] = uint8_t(b);
    }
  }
};
const LengthSlots kLengthSlotOf;

// Distance slots are looked up often by the parsers: a table for the small
// distances, and beyond them one per 32 KB (the slots from distance 65537
// on have 15 extra bits or more, so their bounds fall on such steps).
struct DistanceSlotCache {
  uint8_t slot[65536];
  uint8_t farSlot[kWindowSize >> 15];
  // Built when the program starts, also for commands that never pack: one
  // walk up the slots (their bases rise), not a search per distance.
  DistanceSlotCache() {
    farSlot[0] = farSlot[1] = 0;
    for (uint32_t d = 0; d < 65536; d++) slot[d] = uint8_t(slotOf(d));
    for (uint32_t i = 2; i < (kWindowSize >> 15); i++) farSlot[i] = uint8_t(slotOf(i << 15));
  }
  // The last slot whose base is at most `distanceMinusOne`; called with
  // rising values.
  uint32_t slotOf(uint32_t distanceMinusOne) {
    while (walk + 1 < kDistanceSlots && kDistanceSlotTable.base[walk + 1] <= distanceMinusOne) walk++;
    return walk;
  }
  uint32_t walk = 0;
};
const DistanceSlotCache kDistanceSlotCache;

inline void fastDistanceSlot(uint32_t distance, uint32_t& slot, int& bits) {
  slot = distance <= 65536 ? kDistanceSlotCache.slot[distance - 1] : kDistanceSlotCache.farSlot[(distance - 1) >> 15];
  bits = kDistanceSlotTable.bits[slot];
}

}  // namespace

void LzSymbolStats::add(const LzToken& token, uint8_t literalByte) {
  switch (token.kind) {
    case kTokenLiteral: counts[literalByte]++; break;
    case kTokenRepeatLast: counts[kSymbolRepeat]++; break;
    case kTokenRep: {
      uint32_t v = token.length - kMinRepLength;
      counts[kSymbolOldDistance + token.rep]++;
      counts[kRepLenLengthsAt + kLengthSlotOf.slot[v]]++;
      extraBits += kLengthSlotOf.bits[v];
      break;
    }
    case kTokenShort: {
      uint32_t index = shortDistanceSlotOf(token.distance);
      counts[kSymbolShortDistance + index]++;
      extraBits += kShortBits[index];
      break;
    }
    case kTokenMatch: {
      uint32_t v = token.length - lzMinMatch(token.distance);
      counts[kSymbolLongMatch + kLengthSlotOf.slot[v]]++;
      extraBits += kLengthSlotOf.bits[v];
      uint32_t slot;
      int bits;
      fastDistanceSlot(token.distance, slot, bits);
      counts[kDistLengthsAt + slot]++;
      if (slot < kFirstLowDistSlot) {
        extraBits += bits;
      } else {
        extraBits += bits - 4;
        counts[kLowDistLengthsAt + ((token.distance - 1) & 15)]++;
      }
      break;
    }
  }
}

void LzSymbolStats::addFilterRecord(size_t recordBytes) {
  counts[kSymbolFilter]++;
  // The flags byte, the length bytes its length code calls for, the record.
  size_t lengthBits = 0;
  if (recordBytes >= kRecordByteLengthBase) lengthBits = recordBytes - kRecordByteLengthBase > 0xFF ? 16 : 8;
  extraBits += 8 + lengthBits + 8 * recordBytes;
}

void LzSymbolStats::merge(const LzSymbolStats& other) {
  for (int i = 0; i < kTableSetLengths; i++) counts[i] += other.counts[i];
  extraBits += other.extraBits;
}

LzTableLengths fitTables(const LzSymbolStats& stats) {
  LzTableLengths tables;
  const int sizes[4] = {kMainSymbols, kDistSymbols, kLowDistSymbols, kRepLenSymbols};
  int offset = 0;
  for (int t = 0; t < 4; t++) {
    std::vector<uint64_t> part(stats.counts + offset, stats.counts + offset + sizes[t]);
    if (t == 0 && part[kSymbolEndOfBlock] == 0) part[kSymbolEndOfBlock] = 1;
    bool any = std::any_of(part.begin(), part.end(), [](uint64_t c) { return c != 0; });
    if (any) {
      std::vector<uint8_t> lengths = codeLengthsFor(part, kMaxCodeLength);
      std::copy(lengths.begin(), lengths.end(), tables.lengths.begin() + offset);
    }
    offset += sizes[t];
  }
  return tables;
}

LzTableLengths fitTablesAfter(const LzSymbolStats& stats, const std::vector<uint8_t>& previous, bool shortest) {
  LzTableLengths best = fitTables(stats);
  uint64_t bestBits = symbolBits(stats, best) + tableSetBits(best, previous, shortest);
  // Each symbol's count plus a share of what the previous table expected
  // of it (the table's total count times 2^-length), in 1/64ths.
  const int sizes[4] = {kMainSymbols, kDistSymbols, kLowDistSymbols, kRepLenSymbols};
  uint64_t totals[4] = {};
  for (int t = 0, at = 0; t < 4; at += sizes[t], t++)
    for (int s = at; s < at + sizes[t]; s++) totals[t] += stats.counts[s];
  static const int kShares[] = {4, 8, 16, 32};  // of 64
  for (int share : kShares) {
    LzSymbolStats blended;
    for (int t = 0, at = 0; t < 4; at += sizes[t], t++) {
      for (int s = at; s < at + sizes[t]; s++) {
        uint64_t expected = previous[s] == 0 ? 0 : (totals[t] * uint64_t(share)) >> previous[s];
        blended.counts[s] = uint32_t(std::min<uint64_t>(0xFFFFFFFFu, uint64_t(stats.counts[s]) * 64 + expected));
      }
    }
    LzTableLengths tables = fitTables(blended);
    if (!tablesCover(stats, tables)) continue;
    uint64_t bits = symbolBits(stats, tables) + tableSetBits(tables, previous, shortest);
    if (bits < bestBits) bestBits = bits, best = tables;
  }
  return best;
}

LzTableLengths pricingTables(const LzSymbolStats& stats) {
  LzSymbolStats smoothed;
  for (int i = 0; i < kTableSetLengths; i++) smoothed.counts[i] = stats.counts[i] == 0 ? 1 : 2 * stats.counts[i];
  return fitTables(smoothed);
}

uint64_t symbolBits(const LzSymbolStats& stats, const LzTableLengths& tables) {
  uint64_t bits = stats.extraBits;
  for (int i = 0; i < kTableSetLengths; i++) bits += uint64_t(stats.counts[i]) * tables.lengths[i];
  return bits;
}

bool tablesCover(const LzSymbolStats& stats, const LzTableLengths& tables) {
  for (int i = 0; i < kTableSetLengths; i++)
    if (stats.counts[i] != 0 && tables.lengths[i] == 0) return false;
  return tables.lengths[kSymbolEndOfBlock] != 0;
}

uint64_t tableSetBits(const LzTableLengths& tables, const std::vector<uint8_t>& previous, bool shortest) {
  if (shortest) return planTableSet(tables.lengths, previous).bits;
  // Greedy differences, the length code taken as 20 nibbles.
  std::vector<TableSetItem> items = greedyTableItems(tables.lengths, previous, true);
  return 2 + kLengthCodeSymbols * 4 + tableItemBits(items, tableItemCodeLengths(items));
}

LzPrices::LzPrices() {
  uint8_t lengths[kTableSetLengths];
  for (int i = 0; i < 256; i++) lengths[i] = 8;
  for (int i = kSymbolEndOfBlock; i < kMainSymbols; i++) lengths[i] = 7;
  for (int i = 0; i < 4; i++) lengths[kSymbolOldDistance + i] = uint8_t(4 + i);
  for (int i = 0; i < kDistSymbols; i++) lengths[kDistLengthsAt + i] = 6;
  for (int i = 0; i < kLowDistSymbols; i++) lengths[kLowDistLengthsAt + i] = 4;
  for (int i = 0; i < kRepLenSymbols; i++) lengths[kRepLenLengthsAt + i] = uint8_t(2 + i / 4);
  fill(lengths);
}

LzPrices::LzPrices(const LzTableLengths& tables) { fill(tables.lengths.data()); }

void LzPrices::fill(const uint8_t* lengths) {
  auto price = [](uint8_t length) { return length == 0 ? kMissingPenalty : uint32_t(length); };
  for (int i = 0; i < kMainSymbols; i++) main_[i] = price(lengths[i]);
  // The last match again is the first recent distance again at the same
  // length: without a code of its own it is priced as that distance's
  // symbol. At the penalty it would never be chosen, so never get a code
  // in the tables fitted after, even where every copy repeats the last.
  if (lengths[kSymbolRepeat] == 0 && lengths[kSymbolOldDistance] != 0)
    main_[kSymbolRepeat] = lengths[kSymbolOldDistance];
  for (int i = 0; i < kDistSymbols; i++) dist_[i] = price(lengths[kDistLengthsAt + i]);
  for (int i = 0; i < kLowDistSymbols; i++) lowDist_[i] = price(lengths[kLowDistLengthsAt + i]);
  for (int i = 0; i < kRepLenSymbols; i++) repLen_[i] = price(lengths[kRepLenLengthsAt + i]);
  for (uint32_t v = 0; v < kLengthValues; v++) {
    matchLength_[v] = main_[kSymbolLongMatch + kLengthSlotOf.slot[v]] + kLengthSlotOf.bits[v];
    repLength_[v] = repLen_[kLengthSlotOf.slot[v]] + kLengthSlotOf.bits[v];
  }
  for (uint32_t slot = 0; slot < uint32_t(kDistSymbols); slot++)
    slotPrice_[slot] = dist_[slot] + kDistanceSlotTable.bits[slot] - (slot < kFirstLowDistSlot ? 0 : 4);
  shortMatch_[0] = kMissingPenalty;
  for (uint32_t d = 1; d <= kShortMaxDistance; d++) {
    uint32_t index = shortDistanceSlotOf(d);
    shortMatch_[d] = main_[kSymbolShortDistance + index] + kShortBits[index];
  }
}

uint32_t LzPrices::distance(uint32_t distance) const { return distanceInSlot(distance, lzDistanceSlot(distance)); }

uint32_t lzDistanceSlot(uint32_t distance) {
  uint32_t slot;
  int bits;
  fastDistanceSlot(distance, slot, bits);
  return slot;
}

void emitToken(LzEncoder& encoder, const LzToken& token, uint8_t literalByte) {
  switch (token.kind) {
    case kTokenLiteral: encoder.literal(literalByte); break;
    case kTokenMatch: encoder.match(token.length, token.distance); break;
    case kTokenShort: encoder.shortMatch(token.distance); break;
    case kTokenRep:
      if (encoder.recentDistances()[token.rep] != token.distance)
        throw std::logic_error("the parser's recent distances left the encoder's");
      encoder.oldDistance(token.rep, token.length);
      break;
    case kTokenRepeatLast:
      if (encoder.lastDistance() != token.distance || encoder.lastLength() != token.length)
        throw std::logic_error("the parser's last match left the encoder's");
      encoder.repeatLast();
      break;
  }
}
