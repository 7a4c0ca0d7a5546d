// Quick looks at a file's bytes that steer the packer: text for PPMd, x86
// code for the call filter, tables of fixed-width records for delta.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Mostly printable 8-bit text (ASCII or UTF-8; line ends and tabs allowed,
// almost no other control bytes).
bool looksLikeText(const uint8_t* data, size_t size);

// A Windows executable for x86 or x64 (PE header), or data in which calls
// (E8 followed by a near offset) are frequent enough to be code.
bool looksLikeX86Code(const uint8_t* data, size_t size);

// A stretch of a file, by offset and length.
struct FileRange {
  uint64_t offset;
  uint64_t length;
};

// The file ranges of a Windows program image's code sections (those marked
// as code or executable), in file order, as its section table lists them
// within `size` bytes of the start; sections that overlap make one range.
// Empty when the data is no PE image, its headers do not say, or it lists
// no code (the filters then take the whole file).
std::vector<FileRange> peCodeRanges(const uint8_t* data, size_t size);

// The machine a PE image is built for (0x14C x86, 0x8664 x64), or 0 when
// the data is no PE image.
uint32_t peMachine(const uint8_t* data, size_t size);

// The channel count (1..4) whose delta form makes the data markedly more
// predictable, or 0 when none does. Judged by order-0 entropy of a sample.
int deltaChannelsFor(const uint8_t* data, size_t size);

// Order-0 entropy of the bytes in bits, in the fixed point of bit_cost.h.
uint64_t entropyCost(const uint8_t* data, size_t size);
