// One item of an LZ block as the parsers choose it and the block coder
// writes it. The parsers track the decoder's recent distances themselves, so
// a token already says which symbol it becomes.
#pragma once

#include <cstdint>

#include "unpack/lz_codes.h"

enum LzTokenKind : uint8_t {
  kTokenLiteral,     // one byte, taken from the data at the token's position
  kTokenMatch,       // a new distance (main symbols 271..298)
  kTokenRep,         // recent distance `rep` (symbols 259..262), length 2..257
  kTokenRepeatLast,  // the last match again (symbol 258)
  kTokenShort,       // length 2 at distance 1..256 (symbols 263..270)
};

struct LzToken {
  uint32_t length;
  uint32_t distance;
  LzTokenKind kind;
  uint8_t rep;
};

// Longest copy the symbols can express: a new distance reaches 258 (plus
// one from 0x2000 and two from 0x40000), a recent distance 257.
const uint32_t kLzMaxRepLength = kMinRepLength + kLengthValues - 1;
const uint32_t kLzMaxMatchLength = kMinMatchLength + kLengthValues - 1;
// Farthest distance of a short match: the last short slot's base and extra bits.
constexpr uint32_t kShortMaxDistance = kShortBase[kShortDistances - 1] + (1u << kShortBits[kShortDistances - 1]);

// The decoder adds to the length of a new-distance match by its distance.
inline uint32_t lzLengthBonus(uint32_t distance) {
  return distance >= kLongestMatchDistance ? 2 : distance >= kLongerMatchDistance ? 1 : 0;
}
inline uint32_t lzMinMatch(uint32_t distance) { return kMinMatchLength + lzLengthBonus(distance); }
inline uint32_t lzMaxMatch(uint32_t distance) { return kLzMaxMatchLength + lzLengthBonus(distance); }

// The decoder's distance state: recent distances newest first, and the
// length of the last match (symbol 258 repeats it at recent[0]).
struct LzDistanceState {
  uint32_t recent[4] = {0, 0, 0, 0};
  uint32_t lastLength = 0;

  void push(uint32_t distance, uint32_t length) {
    recent[3] = recent[2];
    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = distance;
    lastLength = length;
  }
  void useRep(int index, uint32_t length) {
    // Spelled out: the compiler makes the loop of this a call to memmove,
    // taken for every rep in every pricing pass.
    uint32_t distance = recent[index];
    if (index >= 3) recent[3] = recent[2];
    if (index >= 2) recent[2] = recent[1];
    if (index >= 1) recent[1] = recent[0];
    recent[0] = distance;
    lastLength = length;
  }
  // Applies a token the way the decoder does.
  void apply(const LzToken& token) {
    switch (token.kind) {
      case kTokenLiteral: break;
      case kTokenMatch:
      case kTokenShort: push(token.distance, token.length); break;
      case kTokenRep: useRep(token.rep, token.length); break;
      case kTokenRepeatLast: break;
    }
  }
};
