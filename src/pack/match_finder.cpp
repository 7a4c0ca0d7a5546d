#include "pack/match_finder.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kNone = 0xFFFFFFFF;
const int kChainHashBits = 20;
const int kTreeHashBits = 20;
const int kHash3Bits = 16;
// Bytes kept before old history is dropped: room for a few large files.
const size_t kSlideAt = size_t(48) << 20;
// Table values stay below this; beyond it the tables are cleared.
const uint32_t kBaseLimit = 0xE0000000u;

inline uint32_t read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t hash3(const uint8_t* p, int bits) {
  return ((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) * 2654435761u) >> (32 - bits);
}
inline uint32_t hash4(const uint8_t* p, int bits) { return (read32(p) * 2654435761u) >> (32 - bits); }

}  // namespace

MatchFinder::MatchFinder(MatchFinderKind kind, uint32_t chainReach)
    : kind_(kind), chainReach_(std::max<uint32_t>(1, std::min(chainReach, kWindowSize))) {
  // A chain followed only `chainReach` back needs the links of that many
  // positions: a ring of twice that (a power of two) keeps them cached.
  uint32_t ring = 1;
  while (ring < 2 * chainReach_ && ring < kWindowSize) ring <<= 1;
  chainMask_ = ring - 1;
  rebase();
}

void MatchFinder::rebase() {
  base_ = 0;
  if (kind_ == MatchFinderKind::kHashChain) {
    head_.assign(size_t(1) << kChainHashBits, kNone);
    links_.assign(size_t(chainMask_) + 1, kNone);
  } else {
    head_.assign(size_t(1) << kTreeHashBits, kNone);
    links_.assign(size_t(2) * kWindowSize, kNone);
  }
  head3_.assign(size_t(1) << kHash3Bits, kNone);
  pairs_.assign(65536, 0);
}

void MatchFinder::reset() {
  uint64_t next = uint64_t(base_) + history_.size() + kWindowSize + 1;
  history_.clear();
  if (next >= kBaseLimit) rebase();
  else base_ = uint32_t(next);
}

uint32_t MatchFinder::append(const uint8_t* data, size_t size) {
  if (history_.size() + size > kSlideAt && history_.size() > 2 * size_t(kWindowSize)) {
    // Keep at least one window of history.
    size_t shift = history_.size() - kWindowSize;
    history_.erase(history_.begin(), history_.begin() + shift);
    base_ += uint32_t(shift);
  }
  if (uint64_t(base_) + history_.size() + size >= kBaseLimit) {
    // Rare: start the tables afresh over the history kept.
    std::vector<uint8_t> kept(history_.end() - std::min<size_t>(history_.size(), kWindowSize), history_.end());
    rebase();
    history_.swap(kept);
    for (uint32_t p = 0; p + 3 <= history_.size(); p++) {
      if (kind_ == MatchFinderKind::kHashChain) insert(p, uint32_t(history_.size()));
      else skip(p, uint32_t(history_.size()), 4, 16);
    }
  }
  uint32_t start = uint32_t(history_.size());
  history_.insert(history_.end(), data, data + size);
  return start;
}

void MatchFinder::notePair(uint32_t pos) {
  const uint8_t* p = history_.data() + pos;
  pairs_[uint32_t(p[0]) << 8 | p[1]] = pos + base_ + 1;
}

uint32_t MatchFinder::shortDistance(uint32_t pos) const {
  // A short match needs two bytes; the last byte of the data has no pair.
  if (size_t(pos) + 2 > history_.size()) return 0;
  const uint8_t* p = history_.data() + pos;
  uint32_t last = pairs_[uint32_t(p[0]) << 8 | p[1]];
  uint32_t here = pos + base_;
  if (last == 0 || last - 1 >= here) return 0;
  uint32_t distance = here - (last - 1);
  return distance <= kShortMaxDistance ? distance : 0;
}

void MatchFinder::insert(uint32_t pos, uint32_t limit) {
  if (pos + 2 <= limit) notePair(pos);
  if (pos + 4 > limit) return;
  uint32_t here = pos + base_;
  head3_[hash3(history_.data() + pos, kHash3Bits)] = here;
  uint32_t h = hash4(history_.data() + pos, kChainHashBits);
  links_[here & chainMask_] = head_[h];
  head_[h] = here;
}

LzMatch MatchFinder::longest(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength) const {
  LzMatch best = {0, 0};
  if (pos + 4 > limit) return best;
  const uint8_t* cur = history_.data() + pos;
  const uint32_t here = pos + base_;
  uint32_t room = std::min<uint32_t>(limit - pos, kLzMaxMatchLength + 2);
  uint32_t candidate = head_[hash4(cur, kChainHashBits)];
  for (; depth > 0 && candidate != kNone && candidate < here; depth--) {
    uint32_t distance = here - candidate;
    if (distance > kWindowSize || distance > pos) break;
    const uint8_t* old = cur - distance;
    // Only a candidate that beats the best so far is worth the full compare.
    if (old[best.length] == cur[best.length] && old[0] == cur[0]) {
      uint32_t n = commonLength(old, cur, std::min(room, lzMaxMatch(distance)));
      if (n > best.length && n >= lzMinMatch(distance)) {
        best.length = n;
        best.distance = distance;
        if (n >= niceLength || n >= room) break;
      }
    }
    // A candidate beyond the reach may have lost its link slot in the ring:
    // whatever the slot holds then is too far (or not older) and ends the walk.
    uint32_t next = links_[candidate & chainMask_];
    if (next == kNone || next >= candidate || here - next > chainReach_) break;
    candidate = next;
  }
  if (best.length < 4) {
    // The chains are keyed on four bytes; a near three-byte match still pays.
    uint32_t c3 = head3_[hash3(cur, kHash3Bits)];
    if (c3 != kNone && c3 < here && here - c3 < 0x2000 && here - c3 <= pos) {
      const uint8_t* old = cur - (here - c3);
      uint32_t n = commonLength(old, cur, std::min(room, kLzMaxMatchLength));
      if (n >= 3 && n > best.length) best = {n, here - c3};
    }
  }
  return best;
}

int MatchFinder::treeSearch(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength, LzMatch* out) {
  const uint8_t* cur = history_.data() + pos;
  const uint32_t here = pos + base_;
  int count = 0;
  uint32_t bestLength = 2;
  uint32_t lenLimit = std::min<uint32_t>(limit - pos, kLzMaxMatchLength + 2);
  if (pos + 2 <= limit) notePair(pos);
  if (lenLimit < 4) return 0;

  // Three-byte matches come from their own table: the tree is keyed on four.
  uint32_t h3 = hash3(cur, kHash3Bits);
  uint32_t c3 = head3_[h3];
  head3_[h3] = here;
  if (out != nullptr && c3 != kNone && c3 < here && here - c3 < 0x2000 && here - c3 <= pos) {
    const uint8_t* old = cur - (here - c3);
    if (old[0] == cur[0] && old[1] == cur[1] && old[2] == cur[2]) {
      uint32_t n = 3 + commonLength(old + 3, cur + 3, lenLimit - 3);
      uint32_t capped = std::min(n, lzMaxMatch(here - c3));
      out[count++] = {capped, here - c3};
      bestLength = capped;
    }
  }

  uint32_t h = hash4(cur, kTreeHashBits);
  uint32_t candidate = head_[h];
  head_[h] = here;
  // The next position is searched next: its table slots are random
  // accesses into 4 MiB, fetched while this search runs.
  if (lenLimit >= 5) {
    __builtin_prefetch(&head_[hash4(cur + 1, kTreeHashBits)]);
    __builtin_prefetch(&head3_[hash3(cur + 1, kHash3Bits)]);
  }
  uint32_t* ptr0 = &links_[2 * size_t(here & kWindowMask) + 1];
  uint32_t* ptr1 = &links_[2 * size_t(here & kWindowMask)];
  uint32_t len0 = 0, len1 = 0;
  uint32_t searchLimit = std::min(lenLimit, std::max(niceLength, 4u));
  for (;;) {
    if (candidate == kNone || candidate >= here || here - candidate >= kWindowSize || here - candidate > pos ||
        depth-- <= 0) {
      *ptr0 = *ptr1 = kNone;
      break;
    }
    uint32_t distance = here - candidate;
    uint32_t* pair = &links_[2 * size_t(candidate & kWindowMask)];
    const uint8_t* old = cur - distance;
    uint32_t len = std::min(len0, len1);
    // The walk goes on to one of the two children: both children's links
    // and bytes are fetched while this candidate's bytes are compared, so
    // the next step finds them cached (level 5 about 5% faster). A child may
    // be empty or stale; the addresses are then only fetched, never read.
    for (int side = 0; side < 2; side++) {
      uint32_t child = pair[side];
      __builtin_prefetch(&links_[2 * size_t(child & kWindowMask)]);
      __builtin_prefetch(reinterpret_cast<const void*>(uintptr_t(cur + len) - (here - child)));
    }
    if (old[len] == cur[len]) {
      // Eight bytes at a time: the matches of debug data and tables run long.
      len++;
      len += commonLength(old + len, cur + len, searchLimit > len ? searchLimit - len : 0);
      if (out != nullptr && len > bestLength) {
        uint32_t capped = std::min(len, lzMaxMatch(distance));
        if (capped > bestLength && capped >= lzMinMatch(distance)) {
          bestLength = capped;
          out[count++] = {capped, distance};
        }
      }
      if (len >= searchLimit) {
        *ptr1 = pair[0];
        *ptr0 = pair[1];
        break;
      }
    }
    if (old[len] < cur[len]) {
      *ptr1 = candidate;
      ptr1 = pair + 1;
      candidate = *ptr1;
      len1 = len;
    } else {
      *ptr0 = candidate;
      ptr0 = pair;
      candidate = *ptr0;
      len0 = len;
    }
  }
  // The longest match may go on beyond the search limit.
  if (out != nullptr && count > 0 && out[count - 1].length >= searchLimit) {
    LzMatch& last = out[count - 1];
    uint32_t cap = std::min(lenLimit, lzMaxMatch(last.distance));
    const uint8_t* old = cur - last.distance;
    uint32_t n = last.length;
    while (n < cap && old[n] == cur[n]) n++;
    last.length = n;
  }
  return count;
}

int MatchFinder::findAll(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength, LzMatch* out) {
  return treeSearch(pos, limit, depth, niceLength, out);
}

void MatchFinder::skip(uint32_t pos, uint32_t limit, int depth, uint32_t niceLength) {
  treeSearch(pos, limit, depth, niceLength, nullptr);
}
