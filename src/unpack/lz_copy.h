// The match copy of the LZ decoder for the case where neither the source
// nor the destination reaches the window end. The result is always that of
// a forward byte-by-byte copy: where the source runs a few bytes behind the
// destination, bytes written earlier in the same copy are read again and
// the pattern repeats. Nothing outside the destination range is written,
// not even temporarily: the bytes after it are the oldest history, still
// within reach of the longest distances, and may be unwritten output.
#pragma once

#include "common/types.h"

namespace lzcopy {

typedef uint64_t __attribute__((may_alias, aligned(1))) UnalignedWord;
typedef uint32_t __attribute__((may_alias, aligned(1))) UnalignedHalf;
typedef uint16_t __attribute__((may_alias, aligned(1))) UnalignedQuarter;

inline uint64_t load8(const uint8_t* p) { return *reinterpret_cast<const UnalignedWord*>(p); }
inline void store8(uint8_t* p, uint64_t value) { *reinterpret_cast<UnalignedWord*>(p) = value; }
inline uint32_t load4(const uint8_t* p) { return *reinterpret_cast<const UnalignedHalf*>(p); }
inline void store4(uint8_t* p, uint32_t value) { *reinterpret_cast<UnalignedHalf*>(p) = value; }
inline uint16_t load2(const uint8_t* p) { return *reinterpret_cast<const UnalignedQuarter*>(p); }
inline void store2(uint8_t* p, uint16_t value) { *reinterpret_cast<UnalignedQuarter*>(p) = value; }

// Source and destination do not overlap: every piece is read before any is
// written, so the first and last pieces may overlap each other.
inline void copyDisjoint(uint8_t* to, const uint8_t* from, uint32_t length) {
  if (length >= 16) {
    uint32_t done = 0;
    for (; done + 16 <= length; done += 16) {
      uint64_t a = load8(from + done);
      uint64_t b = load8(from + done + 8);
      store8(to + done, a);
      store8(to + done + 8, b);
    }
    if (done < length) {
      uint64_t a = load8(from + length - 16);
      uint64_t b = load8(from + length - 8);
      store8(to + length - 16, a);
      store8(to + length - 8, b);
    }
  } else if (length >= 8) {
    uint64_t a = load8(from);
    uint64_t b = load8(from + length - 8);
    store8(to, a);
    store8(to + length - 8, b);
  } else if (length >= 4) {
    uint32_t a = load4(from);
    uint32_t b = load4(from + length - 4);
    store4(to, a);
    store4(to + length - 4, b);
  } else if (length >= 2) {
    uint16_t a = load2(from);
    uint16_t b = load2(from + length - 2);
    store2(to, a);
    store2(to + length - 2, b);
  } else if (length == 1) {
    to[0] = from[0];
  }
}

// The destination starts `gap` bytes after the source (0 < gap < length):
// the copy repeats the gap's pattern.
inline void copyRepeating(uint8_t* to, uint32_t gap, uint32_t length) {
  const uint8_t* from = to - gap;
  if (length < 8) {
    for (uint32_t i = 0; i < length; i++) to[i] = from[i];
    return;
  }
  uint32_t done;
  if (gap >= 8) {
    // Each 8-byte piece reads only bytes that are final: older ones, or
    // ones written by an earlier piece.
    for (done = 0; done + 8 <= length; done += 8) store8(to + done, load8(from + done));
    if (done < length) store8(to + length - 8, load8(from + length - 8));
    return;
  }
  // Short gaps: the first 8 bytes byte by byte, then 8-byte pieces that
  // advance by the largest multiple of the gap up to 8, each reading the
  // pattern laid down by the piece before.
  for (uint32_t i = 0; i < 8; i++) to[i] = from[i];
  uint32_t step = 8 - 8 % gap;
  done = 8;
  for (uint32_t at = step; at + 8 <= length; at += step) {
    store8(to + at, load8(to + at - step));
    done = at + 8;
  }
  for (uint32_t i = done; i < length; i++) to[i] = to[i - gap];
}

// Copies `length` bytes from window[from] to window[to]; both ranges lie
// inside the window, and from != to unless the copy is of the byte onto
// itself (distance equal to the window size).
inline void copyStraight(uint8_t* window, uint32_t to, uint32_t from, uint32_t length) {
  if (from + length <= to || to + length <= from) {
    copyDisjoint(window + to, window + from, length);
  } else if (from < to) {
    copyRepeating(window + to, to - from, length);
  } else {
    // The source starts after the destination, overlapping it: only with
    // distances within `length` of the window size. Each byte is read
    // before it is overwritten; equal positions copy onto themselves.
    for (uint32_t i = 0; i < length; i++) window[to + i] = window[from + i];
  }
}

}  // namespace lzcopy
