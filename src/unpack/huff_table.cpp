#include "unpack/huff_table.h"

#include "common/memory.h"
#include "unpack/bit_reader.h"

void buildTable(HuffTable& table, const uint8_t* lengths, int count) {
  // Runs of equal lengths are common; two tallies halve the chains of
  // increments of one counter that each wait for the previous.
  uint32_t counts[16] = {};
  uint32_t oddCounts[16] = {};
  int i = 0;
  for (; i + 1 < count; i += 2) {
    counts[lengths[i] & 15]++;
    oddCounts[lengths[i + 1] & 15]++;
  }
  if (i < count) counts[lengths[i] & 15]++;
  for (int length = 1; length < 16; length++) counts[length] += oddCounts[length];
  counts[0] = 0;
  fillMemory(table.symbols, 0, sizeof(table.symbols[0]) * size_t(count));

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

  // The comparison search is monotonic in the input, so the prefixes whose
  // inputs all pick length L form one run: the first input at or above
  // limit[L-1], the last input (first + 2^restBits - 2, the lowest bit
  // ignored) below limit[L]. For L up to kQuickBits an unclamped limit[L-1]
  // is a multiple of 2^(16-L), so the run starts on a prefix boundary and
  // each slot of length L spans 2^(kQuickBits-L) prefixes of it; a clamped
  // limit[L-1] (0xFFFF) is above every prefix's first input and leaves no
  // run. Prefixes of no run stay 0: their code is longer, or the prefix
  // alone does not decide it.
  const int restBits = 16 - kQuickBits;
  const uint32_t prefixCount = 1u << kQuickBits;
  const uint32_t lastOffset = (1u << restBits) - 2;
  fillMemory(table.quick, 0, sizeof(table.quick));
  for (int length = 1; length <= kQuickBits; length++) {
    const uint32_t low = table.limit[length - 1];
    const uint32_t high = table.limit[length];
    const uint32_t begin = (low + (1u << restBits) - 1) >> restBits;
    // Prefixes p with (p << restBits) + lastOffset < high.
    uint32_t end = high > lastOffset ? ((high - lastOffset - 1) >> restBits) + 1 : 0;
    if (end > prefixCount) end = prefixCount;
    const int spanBits = kQuickBits - length;
    const uint32_t tag = uint32_t(length) << 16;
    for (uint32_t prefix = begin; prefix < end;) {
      uint32_t index = ((prefix - begin) >> spanBits) + table.position[length];
      if (index >= uint32_t(table.symbolCount)) index = 0;
      const uint32_t entry = table.symbols[index] | tag;
      uint32_t spanEnd = ((((prefix - begin) >> spanBits) + 1) << spanBits) + begin;
      if (spanEnd > end) spanEnd = end;
      for (; prefix < spanEnd; prefix++) table.quick[prefix] = entry;
    }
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
