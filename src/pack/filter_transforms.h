// The packer's side of the standard filters: each function turns original
// data into what the unpacker's native filter turns back into it.
// `fileOffset` is the position of the block in the file.
#pragma once

#include <cstdint>
#include <vector>

// x86Call (E8) and, with `withJumps`, x86CallJump (E8/E9): relative call
// targets become absolute. In place. Exact inverse for offsets below 2^24.
void x86Encode(std::vector<uint8_t>& data, uint32_t fileOffset, bool withJumps);
// itaniumBranch: branch targets of 16-byte bundles made absolute. In place.
void itaniumEncode(std::vector<uint8_t>& data, uint32_t fileOffset);
// delta: each channel's bytes (every `channels`-th) as negated differences,
// channel after channel.
std::vector<uint8_t> deltaEncode(const std::vector<uint8_t>& data, uint32_t channels);
// rgb: 3-byte pixels, `stride` bytes per row (register R0), red and blue
// taken relative to green from `posR` (R1), then predicted per channel.
// The stride must be a multiple of 3 and at least 6, so that every
// prediction refers to bytes the unpacker has already produced.
std::vector<uint8_t> rgbEncode(const std::vector<uint8_t>& data, uint32_t stride, uint32_t posR);
// audio: adaptive prediction per channel.
std::vector<uint8_t> audioEncode(const std::vector<uint8_t>& data, uint32_t channels);
// textCase: byte 2 doubled, capital letters as 2 and the small letter.
std::vector<uint8_t> textCaseEncode(const std::vector<uint8_t>& data);
