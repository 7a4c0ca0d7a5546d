// Filter records as the packer emits them: the flags byte and the record
// bytes, and the framed form (flags with the length code, length bytes,
// record bytes) that goes into the stream after main symbol 257 of an LZ
// block, 8 bits per byte, or after the PPMd escape and 3, one symbol per
// byte.
#pragma once

#include <cstdint>
#include <vector>

struct FilterRecordSpec {
  // Filter number written explicitly (flag 0x80); -1 reuses the last one.
  int number = -1;
  // Writes filter number 0: every earlier filter is discarded and this one
  // becomes filter 0 (its code must be given).
  bool resetAll = false;
  // Region start relative to the decoder's current position.
  uint32_t blockStart = 0;
  // Write the start as blockStart - 258 with flag 0x40 (blockStart >= 258).
  bool startMinus258 = false;
  // Block length written explicitly (flag 0x20); otherwise the last length
  // of this filter number applies.
  bool giveLength = true;
  uint32_t blockLength = 0;
  // Registers R0..R6 given explicitly (flag 0x10), by bit i of the mask.
  uint8_t registerMask = 0;
  uint32_t registers[7] = {0, 0, 0, 0, 0, 0, 0};
  // Bytecode of a filter number used for the first time; empty otherwise.
  std::vector<uint8_t> code;
  // User data placed at global offset 0x40 (flag 0x08).
  bool giveUserData = false;
  std::vector<uint8_t> userData;
};

struct EncodedFilterRecord {
  uint8_t flags;
  std::vector<uint8_t> bytes;
};

EncodedFilterRecord encodeFilterRecord(const FilterRecordSpec& spec);
// The framed byte sequence of a record.
std::vector<uint8_t> frameFilterRecord(const EncodedFilterRecord& record);
