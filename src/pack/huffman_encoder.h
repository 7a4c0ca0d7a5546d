// Code lengths from symbol frequencies, and the canonical codes that the
// decoder's tables assign to a set of lengths.
#pragma once

#include <cstdint>
#include <vector>

// Huffman code lengths of at most `maxLength` bits; symbols with frequency 0
// get length 0. A single used symbol gets length 1.
std::vector<uint8_t> codeLengthsFor(const std::vector<uint64_t>& frequencies, int maxLength = 15);

// The canonical code of every symbol: codes ordered by length, then by symbol
// value. Lengths must form a prefix code (complete or not).
struct CanonicalCode {
  std::vector<uint32_t> codes;
  std::vector<uint8_t> lengths;
};
CanonicalCode canonicalCode(const std::vector<uint8_t>& lengths);

// Lengths of a complete code over `count` symbols with lengths as equal as
// possible (every symbol usable).
std::vector<uint8_t> flatCodeLengths(int count);
