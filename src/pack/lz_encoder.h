// The writer side of the 2.9 method's LZ blocks, symbol by symbol: tests use
// it to build streams with exactly the symbols they want, and the greedy
// compressor (lz_compressor.h) drives it for realistic data.
//
// The encoder mirrors the decoder's state (tables, recent distances, the
// low-distance repeat, whether a table set is present) so that every call
// emits what the decoder will read back. Misuse (a symbol without a code, a
// distance the symbol cannot express) throws std::logic_error.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/bit_writer.h"
#include "pack/lz_bit_tally.h"
#include "pack/huffman_encoder.h"
#include "unpack/lz_codes.h"

// The code lengths of one table set, 404 values in decoder order: main,
// distance slots, low distance, repeat lengths.
struct LzTableLengths {
  std::vector<uint8_t> lengths = std::vector<uint8_t>(kTableSetLengths, 0);

  // Every symbol of every table usable, lengths as equal as possible.
  static LzTableLengths flat();
  uint8_t* main() { return lengths.data(); }
  uint8_t* dist() { return lengths.data() + kDistLengthsAt; }
  uint8_t* lowDist() { return lengths.data() + kLowDistLengthsAt; }
  uint8_t* repLen() { return lengths.data() + kRepLenLengthsAt; }
};

// How a table set codes its lengths.
struct LzTableOptions {
  // Send the lengths as differences to the previous set's.
  bool delta = false;
  // Use the run codes 16..19 where runs of three or more occur.
  bool runs = true;
  // Send runs of zero length-code lengths with the nibble escape.
  bool zeroRunsInLengthCodes = true;
  // Overrides the two above: sends the lengths as differences or on their
  // own, whichever is shorter, with the items that make the fewest bits.
  bool shortest = false;
};

class LzEncoder {
 public:
  LzEncoder();

  // Starts the packed data of a file. A non-solid file resets the state as
  // the decoder does; a solid one continues it.
  void beginFile(bool solid);
  // Starts where another encoder left the stream at a byte boundary after
  // an end of block that asks for a table set (a segment of a solid stream
  // packed on its own). The decoder's distances and old code lengths are not
  // known here: the distances count as unused (0) until this encoder's own
  // matches set them, and the first table set is sent whole, not as
  // differences.
  void beginUnknownState();
  // The file's packed bytes (the last byte padded with zero bits).
  std::vector<uint8_t> finishFile();
  // True when the next file of a solid stream may go on without a table set.
  bool haveTables() const { return haveTables_; }

  // A table set. At the start of a file (or of a solid file that has none)
  // this is the block header; mid-file use endBlockNewTables.
  void tableSet(const LzTableLengths& tables, const LzTableOptions& options = LzTableOptions());

  void literal(uint8_t value);
  // A match with a new distance (main symbols 271..298). The decoder adds one
  // to the length from distance 0x2000 and two from 0x40000, so the length
  // range moves accordingly (3..258, 4..259, 5..260). `startLowRepeat` sends
  // low-distance symbol 16 instead of the low bits: this match and the next
  // 15 long matches with a distance slot of 10 or more reuse the previous
  // low bits, which such matches must then have.
  void match(uint32_t length, uint32_t distance, bool startLowRepeat = false);
  // Repeats a recent distance (symbols 259..262), length 2..257.
  void oldDistance(int index, uint32_t length);
  // Repeats the last match (symbol 258).
  void repeatLast();
  // A 2-byte match at distance 1..256 (symbols 263..270).
  void shortMatch(uint32_t distance);
  // A filter record (symbol 257) with its flags and record bytes.
  void filterRecord(uint8_t flags, const std::vector<uint8_t>& record);
  // End of block with a new table set.
  void endBlockNewTables(const LzTableLengths& tables, const LzTableOptions& options = LzTableOptions());
  // End of block followed by a PPMd block: the caller appends the block's
  // bytes with appendBlock (the decoder reads its header byte-aligned).
  void endBlockBeforePpm();
  void appendBlock(const std::vector<uint8_t>& bytes) {
    const uint64_t since = bits_.bitCount();
    bits_.appendBytes(bytes);
    tally(kBitsPpmd, since);
  }
  // End of the file's data; `newTablesNext` makes the next solid file start
  // with a table set.
  void endFile(bool newTablesNext);

  // Direct access for hand-made corners: raw bits, and any symbol of one of
  // the four tables (0 main, 1 distance, 2 low distance, 3 repeat length)
  // with the current codes.
  BitWriter& bits() { return bits_; }
  void writeTableSymbol(int table, uint32_t symbol) { writeSymbol(Table(table), symbol); }

  // The decoder-side state the encoder tracks.
  const uint32_t* recentDistances() const { return recentDist_; }
  uint32_t lastDistance() const { return repeatDist_; }
  uint32_t lastLength() const { return repeatLength_; }
  bool lowRepeatActive() const { return lowDistRepeat_ > 0; }
  uint32_t previousLowBits() const { return prevLowDist_; }
  // Whether match() can express this length at this distance.
  static bool matchFits(uint32_t length, uint32_t distance);

  // A copy of the state without the written bits that counts the symbols it
  // would write instead of writing them (404 counters in table-set order);
  // it needs no tables. The compressor sizes its tables with it.
  LzEncoder countingCopy() const;
  const std::vector<uint64_t>& symbolCounts() const { return counts_; }

 private:
  enum Table { kMain, kDist, kLowDist, kRepLen };
  void writeSymbol(Table table, uint32_t symbol);
  void writeLengthSlot(Table table, uint32_t symbolBase, uint32_t value);
  void writeBits(uint32_t value, int count) {
    if (!counting_) bits_.write(value, count);
  }
  void pushDistance(uint32_t distance);
  void resetState();
  // Counts the bits written since `since` as `kind` (see lz_bit_tally.h).
  void tally(LzBitKind kind, uint64_t since, bool item = true) {
    tally_.bits[kind] += bits_.bitCount() - since;
    if (item) tally_.count[kind]++;
  }

  BitWriter bits_;
  CanonicalCode codes_[4];
  std::vector<uint8_t> oldLengths_;
  bool oldLengthsKnown_ = true;
  bool haveTables_ = false;
  uint32_t recentDist_[4] = {};
  uint32_t repeatDist_ = 0;
  uint32_t repeatLength_ = 0;
  uint32_t prevLowDist_ = 0;
  int lowDistRepeat_ = 0;
  bool counting_ = false;
  std::vector<uint64_t> counts_;
  LzBitTally tally_;
};

// Finds the length slot (0..27) and extra value of `value` (0..255).
void lengthSlotOf(uint32_t value, uint32_t& slot, uint32_t& extra, int& extraBits);
// Finds the distance slot (0..59) of distance - 1 and its extra value.
void distanceSlotOf(uint32_t distanceMinusOne, uint32_t& slot, uint32_t& extra, int& extraBits);
// The short-distance slot (0..7) of a distance 1..256. Inline: the parsers
// price short matches often.
inline uint32_t shortDistanceSlotOf(uint32_t distance) {
  uint32_t slot = kShortDistances - 1;
  while (uint32_t(kShortBase[slot]) + 1 > distance) slot--;
  return slot;
}
