// Canonical Huffman decode tables built from code lengths.
//
// Damaged length sets are not rejected: over-subscribed and incomplete codes
// still decode to some symbol and consume some bits, and the file's CRC
// catches the damage. The quick table below is only a shortcut: every
// 16-bit input decodes to the same symbol with the same number of bits as
// the plain comparison search over `limit`.
#pragma once

#include "common/types.h"
#include "unpack/bit_reader.h"
#include "unpack/lz_codes.h"

// Largest alphabet of the method: the main table of the LZ decoder.
const int kMaxHuffSymbols = kMainSymbols;
// Inputs whose code length is at most this are resolved by one lookup.
const int kQuickBits = 10;
// A table whose longest code is shorter looks up by that many bits only:
// the quick table then costs 2^longest entries to fill, not 2^kQuickBits,
// which matters when every small file brings five new tables. The main
// table, looked up once per item, keeps the full width so that its lookup
// shifts by a constant.
enum QuickWidth { kQuickFitted, kQuickFull };

struct HuffTable {
  int symbolCount;
  // 16 minus the bits of the quick lookup: kQuickBits, or for a fitted
  // table the longest code length present when that is shorter (at least 1).
  uint32_t quickShift;
  // limit[L]: exclusive upper bound of the left-aligned 16-bit code values
  // of length at most L, clamped to 0xFFFF; limit[0] = 0.
  uint32_t limit[16];
  // position[L]: index in `symbols` of the first symbol of length L.
  uint32_t position[16];
  // Symbols sorted by code length, then by value; unused slots hold 0.
  uint16_t symbols[kMaxHuffSymbols];
  // Indexed by the top 16 - quickShift bits of the input: symbol |
  // length << 16, or 0 when the code is longer (or the prefix alone does
  // not decide it). Entries past 2^(16 - quickShift) are not used.
  uint32_t quick[1 << kQuickBits];
};

// Builds `table` from `count` (at most kMaxHuffSymbols) code lengths.
void buildTable(HuffTable& table, const uint8_t* lengths, int count, QuickWidth width = kQuickFitted);

// The code length that the comparison search picks for a 16-bit input
// (its lowest bit is ignored).
int codeLengthOf(const HuffTable& table, uint32_t bits);
// The symbol slot that a 16-bit input of that length selects.
inline uint32_t symbolOf(const HuffTable& table, uint32_t bits, int length) {
  uint32_t value = bits & 0xFFFE;
  uint32_t index = ((value - table.limit[length - 1]) >> (16 - length)) + table.position[length];
  if (index >= uint32_t(table.symbolCount)) index = 0;
  return table.symbols[index];
}

// What follows a quick-table miss: the comparison search.
inline uint32_t decodeLongSymbol(BitCursor& input, const HuffTable& table, uint32_t bits) {
  int length = codeLengthOf(table, bits);
  input.skip(uint32_t(length));
  return symbolOf(table, bits, length);
}

// Reads one code and returns its symbol. Needs the reader's usual margin.
// The quick lookup is inline; longer codes take the comparison search.
inline uint32_t decodeSymbol(BitCursor& input, const HuffTable& table) {
  uint32_t bits = input.peek16();
  uint32_t entry = table.quick[bits >> table.quickShift];
  if (entry != 0) {
    input.skip(entry >> 16);
    return entry & 0xFFFF;
  }
  return decodeLongSymbol(input, table, bits);
}
// The same for a table built with kQuickFull.
inline uint32_t decodeSymbolFullQuick(BitCursor& input, const HuffTable& table) {
  uint32_t bits = input.peek16();
  uint32_t entry = table.quick[bits >> (16 - kQuickBits)];
  if (entry != 0) {
    input.skip(entry >> 16);
    return entry & 0xFFFF;
  }
  return decodeLongSymbol(input, table, bits);
}
inline uint32_t decodeSymbol(BitReader& input, const HuffTable& table) {
  BitCursor position = input.cursor();
  uint32_t symbol = decodeSymbol(position, table);
  input.setCursor(position);
  return symbol;
}
