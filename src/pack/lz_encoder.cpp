/*
 * Writes LZ blocks symbol by symbol while keeping the decoder-side state that later calls depend
 * on. tableSet sends a set of code lengths, either whole or as differences to the last set, and
 * builds the four canonical codes that writeSymbol uses afterwards. The token methods write their
 * symbols and extra bits and update the recent distances, the last match and the low-distance
 * repeat. A counting copy carries the same state but only counts symbols, which lets a caller size
 * tables before writing. Bits of each kind are tallied, and finishFile hands the tally on when
 * tallying is enabled.
 */
#include "pack/lz_encoder.h"

#include <stdexcept>

#include "pack/lz_token.h"
#include "pack/table_set_items.h"
#include "unpack/filter_record_format.h"

namespace {

// A broken precondition throws std::logic_error with the given message instead of writing bits.
void require(bool condition, const char* what) {
  if (!condition) throw std::logic_error(what);
}


}  // namespace

void lengthSlotOf(uint32_t value, uint32_t& slot, uint32_t& extra, int& extraBits) {
  require(value < kLengthValues, "length out of range");
  // Scans from the top slot down to the first base not above value; the rest goes out as
  // kLengthBits[slot] extra bits.
  slot = kLengthSlots - 1;
  while (kLengthBase[slot] > value) slot--;
  extra = value - kLengthBase[slot];
  extraBits = kLengthBits[slot];
}

void distanceSlotOf(uint32_t distanceMinusOne, uint32_t& slot, uint32_t& extra, int& extraBits) {
  require(distanceMinusOne < kWindowSize, "distance out of range");
  // The same scan over the distance slot bases, applied to distance - 1.
  slot = kDistanceSlots - 1;
  while (kDistanceSlotTable.base[slot] > distanceMinusOne) slot--;
  extra = distanceMinusOne - kDistanceSlotTable.base[slot];
  extraBits = kDistanceSlotTable.bits[slot];
}

// Each table's part of the set gets flatCodeLengths for that table's size.
LzTableLengths LzTableLengths::flat() {
  LzTableLengths t;
  auto copy = [](uint8_t* to, const std::vector<uint8_t>& from) {
    for (size_t i = 0; i < from.size(); i++) to[i] = from[i];
  };
  copy(t.main(), flatCodeLengths(kMainSymbols));
  copy(t.dist(), flatCodeLengths(kDistSymbols));
  copy(t.lowDist(), flatCodeLengths(kLowDistSymbols));
  copy(t.repLen(), flatCodeLengths(kRepLenSymbols));
  return t;
}

LzEncoder::LzEncoder() : oldLengths_(kTableSetLengths, 0) { resetState(); }

// The state of a fresh stream: no tables, unused (0) recent distances, no last match, and previous
// lengths all zero and known, so a first delta set sends the lengths themselves.
void LzEncoder::resetState() {
  haveTables_ = false;
  for (auto& d : recentDist_) d = 0;
  repeatDist_ = repeatLength_ = 0;
  oldLengths_.assign(kTableSetLengths, 0);
  oldLengthsKnown_ = true;
}

void LzEncoder::beginFile(bool solid) {
  // Each file's bytes start a new writer; in solid mode only the decoder state carries over.
  bits_ = BitWriter();
  if (!solid) resetState();
}

void LzEncoder::beginUnknownState() {
  bits_ = BitWriter();
  resetState();
  // Unlike a plain reset, this marks the previous lengths as unknown, so tableSet will not send
  // differences.
  oldLengthsKnown_ = false;
}

std::vector<uint8_t> LzEncoder::finishFile() {
  if (lzBitTallyEnabled()) {
    lzBitTallyAdd(tally_);
    tally_ = LzBitTally();
  }
  std::vector<uint8_t> out = bits_.bytes();
  bits_ = BitWriter();
  return out;
}

LzEncoder LzEncoder::countingCopy() const {
  // Builds a fresh encoder that gets only the decoder-side state, without codes or bits; every
  // symbol it is given is counted in counts_ instead of being written.
  LzEncoder copy;
  copy.oldLengths_ = oldLengths_;
  copy.haveTables_ = haveTables_;
  for (int i = 0; i < 4; i++) copy.recentDist_[i] = recentDist_[i];
  copy.repeatDist_ = repeatDist_;
  copy.repeatLength_ = repeatLength_;
  copy.prevLowDist_ = prevLowDist_;
  copy.lowDistRepeat_ = lowDistRepeat_;
  copy.counting_ = true;
  copy.counts_.assign(kTableSetLengths, 0);
  return copy;
}

void LzEncoder::writeSymbol(Table table, uint32_t symbol) {
  // kOffsets place each table's symbols in the 404-entry order that counts_ and the table set
  // share.
  static const int kOffsets[4] = {0, kDistLengthsAt, kLowDistLengthsAt, kRepLenLengthsAt};
  static const uint32_t kSizes[4] = {kMainSymbols, kDistSymbols, kLowDistSymbols, kRepLenSymbols};
  require(symbol < kSizes[table], "symbol outside the alphabet");
  if (counting_) {
    counts_[kOffsets[table] + symbol]++;
    return;
  }
  const CanonicalCode& code = codes_[table];
  require(haveTables_ && code.lengths.size() == kSizes[table], "no table set");
  // Only the low four bits are a code length, and zero means the symbol has no code in this set.
  int length = code.lengths[symbol] & 15;
  require(length != 0, "symbol has no code in the current table set");
  bits_.write(code.codes[symbol], length);
}

void LzEncoder::writeLengthSlot(Table table, uint32_t symbolBase, uint32_t value) {
  uint32_t slot, extra;
  int extraBits;
  lengthSlotOf(value, slot, extra, extraBits);
  writeSymbol(table, symbolBase + slot);
  if (extraBits != 0) writeBits(extra, extraBits);
}

// Sends, at a byte boundary, a 0 bit for an LZ block, the delta bit, the lengths of the item code
// and then the items; afterwards the encoder holds the new codes.
void LzEncoder::tableSet(const LzTableLengths& tables, const LzTableOptions& options) {
  require(!counting_, "a counting copy takes no table sets");
  const std::vector<uint8_t>& lengths = tables.lengths;
  require(lengths.size() == size_t(kTableSetLengths), "a table set has 404 lengths");
  for (uint8_t l : lengths) require(l <= kMaxCodeLength, "code lengths are 0..15");
  std::vector<TableSetItem> items;
  bool delta = options.delta;
  // With shortest, planTableSet picks whole or delta and the items; otherwise greedy items are
  // built against the old lengths in delta mode, or against zeros.
  if (options.shortest) {
    TableSetPlan plan = planTableSet(lengths, oldLengths_);
    // Differences to unknown lengths (held as zeros) are the lengths
    // themselves: the same items, sent as a whole set.
    delta = plan.delta && oldLengthsKnown_;
    items = plan.items;
  } else {
    delta = delta && oldLengthsKnown_;
    items = greedyTableItems(lengths, delta ? oldLengths_ : std::vector<uint8_t>(kTableSetLengths, 0), options.runs);
  }
  // Taken before the alignment, so the padding bits count as table bits.
  const uint64_t alignedFrom = bits_.bitCount();
  bits_.alignToByte();
  bits_.write(0, 1);  // an LZ block
  bits_.write(delta ? 1 : 0, 1);
  // The items are Huffman coded too: the lengths of their code go first as 4-bit nibbles.
  std::vector<uint8_t> codeLengths = tableItemCodeLengths(items);
  CanonicalCode lengthCode = canonicalCode(codeLengths);

  for (int i = 0; i < kLengthCodeSymbols;) {
    // A run of zero lengths from kNibbleZeroRunMin to kNibbleZeroRunMax long goes out as the
    // escape nibble and the run minus a base; a shorter run falls back to single nibbles.
    if ((options.zeroRunsInLengthCodes || options.shortest) && codeLengths[i] == 0) {
      int run = 0;
      while (i + run < kLengthCodeSymbols && codeLengths[i + run] == 0 && run < kNibbleZeroRunMax) run++;
      if (run >= kNibbleZeroRunMin) {
        bits_.write(kNibbleEscape, 4);
        bits_.write(uint32_t(run) - kNibbleZeroRunBase, 4);
        i += run;
        continue;
      }
    }
    bits_.write(codeLengths[i], 4);
    // A real length equal to the escape value is followed by a zero nibble, which tells it apart
    // from a run.
    if (codeLengths[i] == kNibbleEscape) bits_.write(0, 4);
    i++;
  }
  for (const TableSetItem& item : items) {
    bits_.write(lengthCode.codes[item.code], codeLengths[item.code]);
    // Run items carry their count in extra bits, less the shortest run that the item can stand
    // for.
    if (item.code == kItemRepeatShort || item.code == kItemZerosShort)
      bits_.write(item.count - kShortRunMin, kShortRunBits);
    if (item.code == kItemRepeatLong || item.code == kItemZerosLong) bits_.write(item.count - kLongRunMin, kLongRunBits);
  }

  tally(kBitsTables, alignedFrom);
  // The new lengths become the base for the next delta set.
  oldLengths_ = lengths;
  oldLengthsKnown_ = true;
  codes_[kMain] = canonicalCode(std::vector<uint8_t>(lengths.begin(), lengths.begin() + kDistLengthsAt));
  codes_[kDist] = canonicalCode(std::vector<uint8_t>(lengths.begin() + kDistLengthsAt, lengths.begin() + kLowDistLengthsAt));
  codes_[kLowDist] =
      canonicalCode(std::vector<uint8_t>(lengths.begin() + kLowDistLengthsAt, lengths.begin() + kRepLenLengthsAt));
  codes_[kRepLen] = canonicalCode(std::vector<uint8_t>(lengths.begin() + kRepLenLengthsAt, lengths.end()));
  haveTables_ = true;
  // A table set also clears the low-distance repeat and its previous low bits.
  prevLowDist_ = 0;
  lowDistRepeat_ = 0;
}

void LzEncoder::literal(uint8_t value) {
  const uint64_t since = bits_.bitCount();
  writeSymbol(kMain, value);
  tally(kBitsLiteral, since);
}

// Distances run from 1 to kWindowSize, and the allowed length range moves with the distance.
bool LzEncoder::matchFits(uint32_t length, uint32_t distance) {
  if (distance < 1 || distance > kWindowSize) return false;
  return length >= lzMinMatch(distance) && length <= lzMaxMatch(distance);
}

void LzEncoder::match(uint32_t length, uint32_t distance, bool startLowRepeat) {
  require(matchFits(length, distance), "match length or distance out of range");
  uint64_t since = bits_.bitCount();
  // The length is counted from the distance's minimum; e.g. length 5 where the minimum is 3 sends
  // value 2 through a slot above kSymbolLongMatch.
  writeLengthSlot(kMain, kSymbolLongMatch, length - lzMinMatch(distance));
  tally(kBitsMatchLength, since);
  since = bits_.bitCount();

  uint32_t slot, extra;
  int extraBits;
  distanceSlotOf(distance - 1, slot, extra, extraBits);
  writeSymbol(kDist, slot);
  tally(kBitsDistanceSlot, since);
  since = bits_.bitCount();
  // Below kFirstLowDistSlot all extra bits go out raw; from that slot on, all but the low four go
  // raw and the low four go through the low-distance table.
  if (slot < kFirstLowDistSlot) {
    require(!startLowRepeat, "the low-distance repeat needs a distance slot of 10 or more");
    if (extraBits > 0) writeBits(extra, extraBits);
    tally(kBitsDistanceExtra, since);
  } else {
    // E.g. with 7 extra bits, only the top 3 are written here.
    if (extraBits > 4) writeBits(extra >> 4, extraBits - 4);
    tally(kBitsDistanceExtra, since);
    since = bits_.bitCount();
    uint32_t low = extra & 15;
    // While a repeat runs, the low bits are not sent but must equal the previous ones, and each
    // such match uses up one of the count.
    if (lowDistRepeat_ > 0) {
      require(!startLowRepeat, "a low-distance repeat is already running");
      require(low == prevLowDist_, "during a low-distance repeat the low bits must repeat too");
      lowDistRepeat_--;
    } else if (startLowRepeat) {
      require(low == prevLowDist_, "the low-distance repeat reuses the previous low bits");
      writeSymbol(kLowDist, kLowDistRepeatSymbol);
      lowDistRepeat_ = kLowDistRepeatCount;
    } else {
      writeSymbol(kLowDist, low);
      prevLowDist_ = low;
    }
    tally(kBitsLowDistance, since);
  }
  // A new match puts its distance at the front and becomes the last match for repeatLast.
  pushDistance(distance);
  repeatDist_ = distance;
  repeatLength_ = length;
}

void LzEncoder::oldDistance(int index, uint32_t length) {
  require(index >= 0 && index < 4, "old distances 0..3");
  require(length >= kMinRepLength && length <= kLzMaxRepLength, "old-distance length 2..257");
  uint32_t distance = recentDist_[index];
  // The chosen distance moves to the front and those before it shift back one; e.g. {10,20,30,40}
  // with index 2 becomes {30,10,20,40}.
  for (int i = index; i > 0; i--) recentDist_[i] = recentDist_[i - 1];
  recentDist_[0] = distance;
  uint64_t since = bits_.bitCount();
  writeSymbol(kMain, kSymbolOldDistance + uint32_t(index));
  tally(kBitsRecentSymbol, since);
  since = bits_.bitCount();
  // The length less kMinRepLength goes as a slot of the repeat-length table, counted from symbol
  // 0.
  writeLengthSlot(kRepLen, 0, length - kMinRepLength);
  tally(kBitsRecentLength, since);
  repeatDist_ = distance;
  repeatLength_ = length;
}

// Only the symbol is written; the distance list and the last match stay as they are.
void LzEncoder::repeatLast() {
  const uint64_t since = bits_.bitCount();
  writeSymbol(kMain, kSymbolRepeat);
  tally(kBitsRepeatLast, since);
}

void LzEncoder::shortMatch(uint32_t distance) {
  require(distance >= 1 && distance <= 256, "short distances 1..256");
  // The slot picks the symbol, and distance - 1 less the slot's base goes in its extra bits.
  uint32_t index = shortDistanceSlotOf(distance);
  const uint64_t since = bits_.bitCount();
  writeSymbol(kMain, kSymbolShortDistance + index);
  writeBits(distance - 1 - kShortBase[index], kShortBits[index]);
  tally(kBitsShort, since);
  pushDistance(distance);
  repeatDist_ = distance;
  repeatLength_ = kShortMatchLength;
}

void LzEncoder::pushDistance(uint32_t distance) {
  // The oldest of the four distances falls off.
  recentDist_[3] = recentDist_[2];
  recentDist_[2] = recentDist_[1];
  recentDist_[1] = recentDist_[0];
  recentDist_[0] = distance;
}

void LzEncoder::filterRecord(uint8_t flags, const std::vector<uint8_t>& record) {
  const uint64_t since = bits_.bitCount();
  writeSymbol(kMain, kSymbolFilter);
  size_t size = record.size();
  uint32_t lengthCode;
  // A size below kRecordByteLengthBase fits in the flag byte as size - 1, and up to 255 beyond
  // that base takes one extra byte; every other size takes a 16-bit size.
  if (size >= 1 && size < kRecordByteLengthBase) lengthCode = uint32_t(size - 1);
  else if (size >= kRecordByteLengthBase && size - kRecordByteLengthBase <= 0xFF) lengthCode = kRecordLengthInByte;
  else lengthCode = kRecordLengthInWord;
  require(size < 0x10000, "filter records are shorter than 64 KB");
  // The bits under kRecordLengthCodeMask carry the length code, so the caller's flags there are
  // dropped.
  writeBits((flags & ~uint32_t(kRecordLengthCodeMask)) | lengthCode, 8);
  if (lengthCode == kRecordLengthInByte) writeBits(uint32_t(size - kRecordByteLengthBase), 8);
  if (lengthCode == kRecordLengthInWord) writeBits(uint32_t(size), 16);
  for (uint8_t b : record) writeBits(b, 8);
  tally(kBitsFilter, since);
}

void LzEncoder::endBlockNewTables(const LzTableLengths& tables, const LzTableOptions& options) {
  const uint64_t since = bits_.bitCount();
  writeSymbol(kMain, kSymbolEndOfBlock);
  // The 1 bit after the end symbol tells the decoder that a table set follows.
  bits_.write(1, 1);
  tally(kBitsBlockEnd, since);
  tableSet(tables, options);
}

void LzEncoder::endBlockBeforePpm() {
  const uint64_t since = bits_.bitCount();
  writeSymbol(kMain, kSymbolEndOfBlock);
  bits_.write(1, 1);
  // Aligns the stream so the PPMd block starts on a byte.
  bits_.alignToByte();
  tally(kBitsBlockEnd, since);
}

void LzEncoder::endFile(bool newTablesNext) {
  const uint64_t since = bits_.bitCount();
  writeSymbol(kMain, kSymbolEndOfBlock);
  // A 0 bit marks the end of the file's data, and the next bit asks for new tables.
  writeBits(0, 1);
  writeBits(newTablesNext ? 1 : 0, 1);
  tally(kBitsBlockEnd, since);
  // Only the real encoder drops its tables, and only when the next file must send new ones.
  if (!counting_) haveTables_ = !newTablesNext;
}
