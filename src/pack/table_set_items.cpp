/*
 * Finds a short list of length-code items for a table set's code lengths. greedyTableItems gives a
 * starting list. shortestTableItems then repeatedly prices each item code by the Huffman length
 * that the previous list's frequencies give, runs a backward search (cheapestItems) under those
 * prices, and keeps a result only while totalBits, header plus items, shrinks. planTableSet does
 * this against the previous table set and against all-zero bases, and keeps the cheaper one.
 */
#include "pack/table_set_items.h"

#include <algorithm>

#include "pack/huffman_encoder.h"
#include "unpack/lz_codes.h"

namespace {

// At most this many repricing rounds; the loop also stops at the first round that does not beat
// the best list so far.
const int kRefinements = 4;
// The longest run a short-run item counts.
const uint32_t kShortRunMax = kShortRunMin + (1u << kShortRunBits) - 1;

// Extra bits after a run code that give its count; single differences carry none.
uint32_t runExtraBits(uint32_t code) {
  if (code == kItemRepeatShort || code == kItemZerosShort) return kShortRunBits;
  if (code == kItemRepeatLong || code == kItemZerosLong) return kLongRunBits;
  return 0;
}

// The search over items, each code priced at `price` bits.
std::vector<TableSetItem> cheapestItems(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& base,
                                        const uint32_t* price) {
  const size_t n = lengths.size();
  // equalRun[i]: how many lengths from i on equal lengths[i].
  std::vector<uint32_t> equalRun(n + 1, 0);
  // Filled from the end so each entry extends the one after it: lengths 3,3,3,5 give equalRun
  // 3,2,1,1.
  for (size_t i = n; i-- > 0;) equalRun[i] = i + 1 < n && lengths[i + 1] == lengths[i] ? equalRun[i + 1] + 1 : 1;
  const uint32_t kNone = 0xFFFFFFFF;
  // cost[i] is the fewest bits that code lengths i..n-1 under `price`; the empty suffix costs
  // nothing.
  std::vector<uint32_t> cost(n + 1, kNone);
  std::vector<TableSetItem> step(n + 1, TableSetItem{0, 0});
  cost[n] = 0;
  for (size_t i = n; i-- > 0;) {
    // The difference is taken modulo 16, so a length below its base wraps: length 2 against base 5
    // gives code 13.
    uint32_t code = uint32_t((lengths[i] - base[i]) & 15);
    // The single difference is always possible, so every cost[i] is set before any run is tried.
    cost[i] = price[code] + cost[i + 1];
    step[i] = {code, 1};
    // Zeros as a zero run, or any length as a repeat of the one before.
    uint32_t runLimit = 0;
    uint32_t codeShort = 0, codeLong = 0;
    if (lengths[i] == 0) {
      runLimit = std::min(equalRun[i], kLongRunMax);
      codeShort = kItemZerosShort, codeLong = kItemZerosLong;
    }
    for (int kind = 0; kind < 2; kind++) {
      if (kind == 1) {
        // A repeat needs the previous length equal to this one; the first length has nothing to
        // repeat.
        if (i == 0 || lengths[i - 1] != lengths[i]) break;
        runLimit = std::min(equalRun[i], kLongRunMax);
        codeShort = kItemRepeatShort, codeLong = kItemRepeatLong;
      }
      // Counts below kShortRunMin are left to single items. When neither kind applies, runLimit
      // stays 0 and the loop is skipped.
      for (uint32_t count = kShortRunMin; count <= runLimit; count++) {
        uint32_t c = count <= kShortRunMax ? codeShort : codeLong;
        uint32_t total = price[c] + runExtraBits(c) + cost[i + count];
        // Strict comparison keeps the earlier candidate on ties: the single difference before
        // runs, zero runs before repeats, shorter counts before longer.
        if (total < cost[i]) {
          cost[i] = total;
          step[i] = {c, count};
        }
      }
    }
  }
  std::vector<TableSetItem> items;
  // Follows the chosen steps forward from 0; each count is at least 1, so the walk ends at n.
  for (size_t i = 0; i < n; i += step[i].count) items.push_back(step[i]);
  return items;
}

uint64_t totalBits(const std::vector<TableSetItem>& items) {
  std::vector<uint8_t> codeLengths = tableItemCodeLengths(items);
  // A list is priced whole: its own Huffman lengths sent with the zero-run escape, plus its items
  // under them.
  return lengthCodeHeaderBits(codeLengths, true) + tableItemBits(items, codeLengths);
}

}  // namespace

std::vector<TableSetItem> greedyTableItems(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& base,
                                           bool runs) {
  std::vector<TableSetItem> items;
  for (size_t i = 0; i < lengths.size();) {
    if (runs) {
      size_t run = 1;
      while (i + run < lengths.size() && lengths[i + run] == lengths[i]) run++;
      // The run is capped at kLongRunMax; any rest of a longer run is handled from the next
      // position on.
      uint32_t n = uint32_t(std::min<size_t>(run, kLongRunMax));
      // A zero run is preferred over a repeat of zeros; a repeat needs the length before i to
      // match.
      if (lengths[i] == 0 && run >= kShortRunMin) {
        items.push_back({n <= kShortRunMax ? kItemZerosShort : kItemZerosLong, n});
        i += n;
        continue;
      }
      if (i > 0 && lengths[i - 1] == lengths[i] && run >= kShortRunMin) {
        items.push_back({n <= kShortRunMax ? kItemRepeatShort : kItemRepeatLong, n});
        i += n;
        continue;
      }
    }
    // Otherwise one difference item; with `runs` false every length gets one.
    items.push_back({uint32_t((lengths[i] - base[i]) & 15), 1});
    i++;
  }
  return items;
}

std::vector<TableSetItem> shortestTableItems(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& base) {
  std::vector<TableSetItem> best = greedyTableItems(lengths, base, true);
  uint64_t bestBits = totalBits(best);
  std::vector<TableSetItem> current = best;
  for (int round = 0; round < kRefinements; round++) {
    std::vector<uint8_t> codeLengths = tableItemCodeLengths(current);
    // A code the list does not use yet would need its own length: priced
    // a little above the longest one.
    uint8_t longest = *std::max_element(codeLengths.begin(), codeLengths.end());
    uint32_t price[kLengthCodeSymbols];
    // Codes the current list uses are priced at their Huffman length.
    for (int c = 0; c < kLengthCodeSymbols; c++) price[c] = codeLengths[c] != 0 ? codeLengths[c] : longest + 2u;
    current = cheapestItems(lengths, base, price);
    uint64_t bits = totalBits(current);
    // Only a strictly shorter list replaces the best; the next round reprices from this one.
    if (bits >= bestBits) break;
    best = current;
    bestBits = bits;
  }
  return best;
}

std::vector<uint8_t> tableItemCodeLengths(const std::vector<TableSetItem>& items) {
  std::vector<uint64_t> frequencies(kLengthCodeSymbols, 0);
  for (const TableSetItem& item : items) frequencies[item.code]++;
  return codeLengthsFor(frequencies, kMaxCodeLength);
}

uint64_t lengthCodeHeaderBits(const std::vector<uint8_t>& codeLengths, bool zeroRuns) {
  uint64_t bits = 0;
  for (int i = 0; i < kLengthCodeSymbols;) {
    if (zeroRuns && codeLengths[i] == 0) {
      int run = 0;
      while (i + run < kLengthCodeSymbols && codeLengths[i + run] == 0 && run < kNibbleZeroRunMax) run++;
      if (run >= kNibbleZeroRunMin) {
        bits += 8;
        i += run;
        continue;
      }
    }
    // A length equal to the escape nibble costs 8 bits so it can be told apart from the escape.
    bits += codeLengths[i] == kNibbleEscape ? 8 : 4;
    i++;
  }
  return bits;
}

uint64_t tableItemBits(const std::vector<TableSetItem>& items, const std::vector<uint8_t>& codeLengths) {
  uint64_t bits = 0;
  for (const TableSetItem& item : items) bits += codeLengths[item.code] + runExtraBits(item.code);
  return bits;
}

TableSetPlan planTableSet(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& previous) {
  TableSetPlan plan;
  // Delta goes first so it always fills the plan; the absolute form replaces it only when strictly
  // cheaper.
  for (int delta = 1; delta >= 0; delta--) {
    std::vector<TableSetItem> items =
        shortestTableItems(lengths, delta ? previous : std::vector<uint8_t>(lengths.size(), 0));
    uint64_t bits = 2 + totalBits(items);
    if (delta == 1 || bits < plan.bits) {
      plan.delta = delta == 1;
      plan.items = items;
      plan.bits = bits;
    }
  }
  return plan;
}
