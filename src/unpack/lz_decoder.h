// The decoder of the 2.9 method: LZ blocks (Huffman-coded literals and
// matches against a 4 MB window) and PPMd blocks, with filter records that
// transform regions of the output before they are written.
//
// Life cycle: construct with the UnpackIO (allocates the input buffer and the
// window; out of memory ends the process), then per file set destSize and
// call unpackFile. Consecutive files of a solid archive keep the window,
// tables, distances, filters and PPMd model. There is no result: a damaged
// stream ends the file early and the caller's CRC check notices.
#pragma once

#include "common/types.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_vm.h"
#include "unpack/filters.h"
#include "unpack/huff_table.h"
#include "unpack/lz_codes.h"
#include "unpack/ppmd_decoder.h"

class UnpackIO;

// Longest copy of one item: an LZ match reaches 255 + 3 + 2 = 260 bytes, a
// PPMd match 255 + 32 = 287.
const uint32_t kMaxCopyLength = 287;
// A periodic flush runs when fewer than this many bytes are free before
// unwritten data.
const uint32_t kFlushMargin = 260;

// Bytes that can be written one at a time from `position` before the main
// loop's flush check would fire: the first count k >= 1 after which the
// distance left to unflushed data, (flushedPos - position - k) modulo the
// window size, lies in 1 .. kFlushMargin - 1 (0 means nothing is
// unflushed). Lets a run of literals check a counter instead.
inline uint32_t writesBeforeFlush(uint32_t flushedPos, uint32_t position) {
  uint32_t distance = (flushedPos - position) & kWindowMask;
  if (distance >= kFlushMargin) return distance - (kFlushMargin - 1);
  if (distance >= 2) return 1;
  // 0 or 1: the distance wraps to nearly the whole window first.
  return distance + kWindowSize - (kFlushMargin - 1);
}

enum BlockKind { kBlockKindLz, kBlockKindPpm };

class LzDecoder {
 public:
  explicit LzDecoder(UnpackIO* io);
  ~LzDecoder();
  LzDecoder(const LzDecoder&) = delete;
  LzDecoder& operator=(const LzDecoder&) = delete;

  // Decodes one file of the 2.9 method (versions 29 and 36); any other
  // version returns at once without output.
  void unpackFile(int version, bool solid);

  // The file's unpacked size, set by the caller before every unpackFile.
  // No byte beyond it is written, filtered or not, and it sets the work
  // the filters of the file may do (common/resource_limits.h).
  uint64_t destSize;

  // Units of filter work done so far (see FilterVm::workDone).
  uint64_t filterWorkDone() const { return vm.workDone; }

  // PPMd models larger than `bytes` are refused (see PpmDecoder::arenaLimit):
  // decoding stops there and modelRefused() says so until the next limit.
  void limitModelMemory(uint32_t bytes) {
    ppm.arenaLimit = bytes;
    ppm.arenaRefused = false;
  }
  bool modelRefused() const { return ppm.arenaRefused; }

 private:
  void startFile(bool solid);
  bool fillInput() { return input.fillInput(); }

  // Table sets and block ends (lz_tables.cpp).
  bool readTableSet();
  bool readLengthCodes(uint8_t* lengths);
  bool blockEnd();

  // Items of an LZ block (lz_symbols.cpp): at least one, and more while
  // the input margin and the room before unwritten output last; false ends
  // the file.
  bool decodeLzItems();
  // Copies a match to `position` (flushing first when it would reach
  // unwritten output) and returns the position after it, not masked.
  uint32_t copyMatchAt(uint32_t position, uint32_t length, uint32_t distance);
  uint32_t copyMatchAtEdge(uint32_t position, uint32_t length, uint32_t distance);
  void copyMatch(uint32_t length, uint32_t distance);
  void pushDistance(uint32_t distance);

  // PPMd blocks (lz_ppm.cpp).
  bool startPpmBlock();
  // Items of a PPMd block: literals while the input margin and the room
  // before unwritten output last, or one escape sequence; false ends the
  // file.
  bool decodePpmItems();
  // What follows the escape symbol.
  bool decodePpmEscape();
  int nextPpmSymbol() { return ppm.decodePpmSymbol(); }

  // Filter records (lz_filters.cpp).
  bool readFilterFromBits();
  bool readFilterFromPpm();
  bool registerFilter(uint32_t flags, const uint8_t* record, int size) {
    return filterState.addFilter(&vm, uint8_t(flags), record, size, unpPos, flushedPos);
  }
  void resetFilters() { filterState.resetFilters(); }
  // Runs one complete region (and the entries chained on its output) and
  // writes the result; `index` moves past the chained entries. False when
  // the file's filter allowance ran out: nothing is written then.
  bool runFilterRegion(int& index);
  // Writes or skips the pending filter regions that start in the data to be
  // flushed; false when a region is not complete yet (flushedPos is then
  // set and the flush stops).
  bool flushFilters(uint32_t& position, uint32_t& size);

  // Output (lz_output.cpp).
  void flush();
  void writeWindow(uint32_t from, uint32_t to);
  void writeOutput(const uint8_t* data, uint32_t size);

  UnpackIO* io_;
  BitReader input;
  PpmDecoder ppm;
  FilterState filterState;
  FilterVm vm;

  HuffTable mainTable;
  HuffTable distTable;
  HuffTable lowDistTable;
  HuffTable repLenTable;
  HuffTable lengthTable;
  uint8_t oldLengths[kTableSetLengths];
  bool haveTables;
  BlockKind blockKind;

  uint32_t recentDist[4];
  uint32_t repeatDist;
  uint32_t repeatLength;
  uint32_t prevLowDist;
  int lowDistRepeat;

  uint8_t* window;
  uint32_t unpPos;
  uint32_t flushedPos;
  uint64_t written;

  int ppmEscape;
  // Bytes of the filter record being read; allocated with the first record.
  uint8_t* filterRecord;
};
