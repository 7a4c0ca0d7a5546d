#include "unpack/huff_table.h"

#include "unpack/bit_reader.h"

namespace {
inline void storePair(uint32_t* to, uint64_t pair) {
  typedef uint64_t __attribute__((may_alias, aligned(4))) PairWord;
  *reinterpret_cast<PairWord*>(to) = pair;
}
}  // namespace

void buildTable(HuffTable& table, const uint8_t* lengths, int count, QuickWidth width) {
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

  table.limit[0] = 0;
  table.position[0] = 0;
  uint32_t codes = 0;
  uint32_t next[16];
  next[0] = 0;
  int longest = 1;
  for (int length = 1; length <= kMaxCodeLength; length++) {
    // Counts stay below 300, so codes stays below 2^25 and the shift cannot
    // overflow before the clamp.
    codes = (codes + counts[length]) * 2;
    uint32_t limit = codes << (15 - length);
    table.limit[length] = limit > 0xFFFF ? 0xFFFF : limit;
    table.position[length] = table.position[length - 1] + counts[length - 1];
    next[length] = table.position[length];
    if (counts[length] != 0) longest = length;
  }
  for (int symbol = 0; symbol < count; symbol++) {
    int length = lengths[symbol] & 15;
    if (length != 0) table.symbols[next[length]++] = uint16_t(symbol);
  }
  // Slots past the used ones decode as symbol 0.
  const uint32_t used = next[kMaxCodeLength];
  for (uint32_t slot = used; slot < uint32_t(count); slot++) table.symbols[slot] = 0;
  table.symbolCount = count;

  // The comparison search is monotonic in the input, so the prefixes whose
  // inputs all pick length L form one run: the first input at or above
  // limit[L-1], the last input (first + 2^restBits - 2, the lowest bit
  // ignored) below limit[L]. For L up to quickBits an unclamped limit[L-1]
  // is a multiple of 2^(16-L), so the run starts on a prefix boundary and
  // each slot of length L spans 2^(quickBits-L) prefixes of it; a clamped
  // limit[L-1] (0xFFFF) is above every prefix's first input and leaves no
  // run. Prefixes of no run stay 0: their code is longer, or the prefix
  // alone does not decide it. A run ends at most where the next one
  // begins (both come from the same limit), so one pass from the lowest
  // prefix up writes every entry once.
  const int quickBits = width == kQuickFull || longest > kQuickBits ? kQuickBits : longest;
  const int restBits = 16 - quickBits;
  table.quickShift = uint32_t(restBits);
  const uint32_t prefixCount = 1u << quickBits;
  const uint32_t lastOffset = (1u << restBits) - 2;
  uint32_t* const quick = table.quick;
  uint32_t filled = 0;
  for (int length = 1; length <= quickBits; length++) {
    const uint32_t low = table.limit[length - 1];
    const uint32_t high = table.limit[length];
    const uint32_t begin = (low + (1u << restBits) - 1) >> restBits;
    // Prefixes p with (p << restBits) + lastOffset < high.
    uint32_t end = high > lastOffset ? ((high - lastOffset - 1) >> restBits) + 1 : 0;
    if (end > prefixCount) end = prefixCount;
    if (begin >= end) continue;
    for (; filled < begin; filled++) quick[filled] = 0;
    const uint32_t span = 1u << (quickBits - length);
    const uint32_t tag = uint32_t(length) << 16;
    uint32_t index = table.position[length];
    for (uint32_t prefix = begin; prefix < end; index++) {
      const uint32_t entry = table.symbols[index < uint32_t(count) ? index : 0] | tag;
      uint32_t spanEnd = prefix + span;
      if (spanEnd > end) spanEnd = end;
      // Two entries per store where the span has room: the fill is most
      // of a small file's table cost.
      const uint64_t pair = entry | uint64_t(entry) << 32;
      for (; prefix + 2 <= spanEnd; prefix += 2) storePair(quick + prefix, pair);
      if (prefix < spanEnd) quick[prefix++] = entry;
    }
    filled = end;
  }
  for (; filled < prefixCount; filled++) quick[filled] = 0;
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
