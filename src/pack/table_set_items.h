// How the 404 code lengths of a table set are sent: a list of length-code
// items (0..15 a difference to the base length, 16/17 repeat the previous
// length, 18/19 a run of zeros) coded with a 20-symbol Huffman code. The
// shortest list is found by a search over the items priced by the code of
// the list before it, repeated while it gets shorter: greedy runs waste bits
// where a run is cheaper split, or where single differences are cheaper than
// a run code.
#pragma once

#include <cstdint>
#include <vector>

struct TableSetItem {
  uint32_t code;   // 0..19
  uint32_t count;  // lengths covered (1 for the differences)
};

// The items of `lengths` against `base` taken greedily: the longest run
// wherever three or more equal lengths allow one (without runs when `runs`
// is false).
std::vector<TableSetItem> greedyTableItems(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& base,
                                           bool runs);
// The items that make the fewest bits with their own length code.
std::vector<TableSetItem> shortestTableItems(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& base);

// The length code of a list of items (20 lengths, at most 15 bits).
std::vector<uint8_t> tableItemCodeLengths(const std::vector<TableSetItem>& items);
// Bits of the 20 code lengths sent as nibbles, with the escape for runs of
// zero lengths when `zeroRuns` is set.
uint64_t lengthCodeHeaderBits(const std::vector<uint8_t>& codeLengths, bool zeroRuns);
// Bits of the items under their length code, run counts included.
uint64_t tableItemBits(const std::vector<TableSetItem>& items, const std::vector<uint8_t>& codeLengths);

// The cheaper way to send `lengths` after a table set of `previous`:
// as differences to it or on their own, each with its shortest items.
struct TableSetPlan {
  bool delta = false;
  std::vector<TableSetItem> items;
  uint64_t bits = 0;  // the two header bits, the length code and the items
};
TableSetPlan planTableSet(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& previous);
