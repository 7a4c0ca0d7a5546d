#include "unpack/huff_table.h"

#include "unpack/bit_reader.h"

void buildTable(HuffTable& table, const uint8_t* lengths, int count) {
  uint32_t counts[16] = {};
  for (int i = 0; i < count; i++) {
    table.symbols[i] = 0;
    counts[lengths[i] & 15]++;
  }
  counts[0] = 0;

  table.limit[0] = 0;
  table.position[0] = 0;
  uint32_t codes = 0;
  uint32_t next[16];
  next[0] = 0;
  for (int length = 1; length <= kMaxCodeLength; length++) {
    // Counts stay below 300, so codes stays below 2^25 and the shift cannot
    // overflow before the clamp.
    codes = (codes + counts[length]) * 2;
    uint32_t limit = codes << (15 - length);
    table.limit[length] = limit > 0xFFFF ? 0xFFFF : limit;
    table.position[length] = table.position[length - 1] + counts[length - 1];
    next[length] = table.position[length];
  }
  for (int symbol = 0; symbol < count; symbol++) {
    int length = lengths[symbol] & 15;
    if (length != 0) table.symbols[next[length]++] = uint16_t(symbol);
  }
  table.symbolCount = count;

  // The comparison search is monotonic in the input: walking the prefixes
  // upward, the length picked for a prefix's first input only grows. When
  // the prefix's last input stays below that length's limit, every input of
  // the prefix picks the same length; a length of at most kQuickBits then
  // also fixes the slot (limit[L-1] is a multiple of 2^(16-L), unclamped
  // because the input is not below it), so the prefix alone decides.
  const int restBits = 16 - kQuickBits;
  int length = 1;
  for (uint32_t prefix = 0; prefix < (1u << kQuickBits); prefix++) {
    uint32_t first = prefix << restBits;
    while (length <= kQuickBits && first >= table.limit[length]) length++;
    uint32_t last = (first | ((1u << restBits) - 1)) & 0xFFFE;
    if (length > kQuickBits || last >= table.limit[length]) {
      table.quick[prefix] = 0;
      continue;
    }
    table.quick[prefix] = symbolOf(table, first, length) | uint32_t(length) << 16;
  }
}

int codeLengthOf(const HuffTable& table, uint32_t bits) {
  uint32_t value = bits & 0xFFFE;
  // A fixed balanced search; the limits never decrease with the length, so
  // it picks the smallest length in 1..14 whose limit exceeds the value, or
  // 15 when there is none.
  if (value < table.limit[8]) {
    if (value < table.limit[4]) {
      if (value < table.limit[2]) return value < table.limit[1] ? 1 : 2;
      return value < table.limit[3] ? 3 : 4;
    }
    if (value < table.limit[6]) return value < table.limit[5] ? 5 : 6;
    return value < table.limit[7] ? 7 : 8;
  }
  if (value < table.limit[12]) {
    if (value < table.limit[10]) return value < table.limit[9] ? 9 : 10;
    return value < table.limit[11] ? 11 : 12;
  }
  if (value < table.limit[14]) return value < table.limit[13] ? 13 : 14;
  return 15;
}
