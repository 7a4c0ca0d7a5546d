// The history of a packed stream (the bytes the decoder's window holds) and
// the searches for earlier occurrences in it: hash chains for the fast
// levels, binary trees for the optimal parser. Callers use offsets into the
// history buffer; the tables hold those offsets plus a base that only grows.
// Dropping old bytes moves the base with them, and a reset moves it a window
// beyond everything entered so far, so neither has to touch the tables
// (which are large) and stale entries are simply too far away to be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pack/large_table.h"
#include "pack/lz_token.h"

struct LzMatch {
  uint32_t length;
  uint32_t distance;
};

enum class MatchFinderKind { kHashChain, kBinaryTree };

class MatchFinder {
 public:
  // Hash chains are followed only `chainReach` bytes back (see longest).
  explicit MatchFinder(MatchFinderKind kind, uint32_t chainReach = kWindowSize);

  // Forgets every byte (a non-solid file starts).
  void reset();
  // Appends bytes to the history; drops bytes older than a window first
  // when the buffer has grown large. Returns the position of the first new
  // byte.
  uint32_t append(const uint8_t* data, size_t size);
  const uint8_t* data() const { return history_.data(); }
  uint32_t size() const { return uint32_t(history_.size()); }

  // Hash chains: enters position `pos` (pos + 3 <= limit), and finds the
  // longest earlier match of at least 3 bytes within `limit`, trying at most
  // `depth` candidates. The newest candidate is tried at any distance; the
  // chain is followed only while candidates lie within the chain reach (far
  // links and far bytes are cache misses, the cost of the fast levels).
  // Length 0 when there is none.
  void insert(uint32_t pos, uint32_t limit);
  LzMatch longest(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength) const;

  // Binary trees: enters `pos` and lists the matches of increasing length
  // (each the nearest of its length) into `out`, which must have room for
  // kLzMaxMatchLength + 8 entries; returns their count. `skip` only enters
  // the position.
  int findAll(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength, LzMatch* out);
  void skip(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength);

  // Enters a position for later searches only (data packed otherwise,
  // such as a PPMd file of a solid stream), cheaply.
  void enter(uint32_t pos, uint32_t limit) {
    if (kind_ == MatchFinderKind::kHashChain) insert(pos, limit);
    else skip(pos, limit, 4, 16);
  }

  // The nearest earlier position with the same two bytes at distance
  // 1..256, for short matches; 0 when there is none. The pair table is
  // updated by insert, findAll and skip.
  uint32_t shortDistance(uint32_t pos) const;

  // Length of the common run of pos and pos - distance, at most
  // min(limit - pos, cap) bytes.
  uint32_t matchLength(uint32_t pos, uint32_t distance, uint32_t limit, uint32_t cap = kLzMaxRepLength) const {
    if (distance == 0 || distance > pos) return 0;
    const uint8_t* a = history_.data() + pos;
    return commonLength(a, a - distance, limit - pos < cap ? limit - pos : cap);
  }
  // Bytes two places have in common, at most `room`; eight at a time.
  static uint32_t commonLength(const uint8_t* a, const uint8_t* b, uint32_t room) {
    uint32_t n = 0;
    while (n + 8 <= room) {
      uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + uint32_t(__builtin_ctzll(x ^ y) >> 3);
      n += 8;
    }
    while (n < room && a[n] == b[n]) n++;
    return n;
  }

 private:
  void rebase();
  void notePair(uint32_t pos);
  int treeSearch(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength, LzMatch* out);

  MatchFinderKind kind_;
  uint32_t chainReach_;
  uint32_t chainMask_;  // hash chains: the link ring's size - 1
  std::vector<uint8_t> history_;
  uint32_t base_ = 0;  // table value of history offset 0
  LargeTable head_;               // hash -> newest position
  LargeTable links_;              // chains: one per ring slot; trees: two per window slot
  std::vector<uint32_t> head3_;  // trees: newest position per 3-byte hash
  std::vector<uint32_t> pairs_;  // newest position + 1 of each 2-byte value
};
