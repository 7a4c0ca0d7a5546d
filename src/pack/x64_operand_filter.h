// A filter program for x64 code that the packer sends as bytecode: the
// 32-bit displacements of instruction-pointer-relative operands become
// absolute positions, so that every call through one import slot and every
// load of one global reads the same bytes (the call filter does this for
// E8 calls only). It takes `call/jmp [rip+d]` (FF 15, FF 25) and the
// 64-bit `mov/lea/mov` forms with a REX prefix (48 or 4C, then 8B, 8D or
// 89, then a ModRM byte of mod 0 and r/m 5).
//
// Unpackers interpret the program (ours knows it by length and CRC-32 and
// runs it natively, with the same result and the same work counted), so
// it costs filter-machine work: the packer runs it in the interpreter on
// each region before choosing it, and keeps it only where the result is
// exact and the instructions stay within a few per byte.
#pragma once

#include <cstdint>
#include <vector>

// The kind the packer's filter regions give this filter; it follows the
// standard kinds (1..7) and never reaches the unpacker as a number.
const int kX64OperandFilter = 16;

// Instructions per byte the filter may take on a region at most. With the
// call filter before it on the same region and the copies into the filter
// machine, a filtered byte stays far below the unpacker's allowance per
// byte of a file.
const uint32_t kX64FilterWorkPerByte = 6;

// Turns the displacements of `region` (at `fileOffset` in its file) into
// absolute positions, in place.
void x64OperandEncode(std::vector<uint8_t>& region, uint32_t fileOffset);

// The bytecode of the program that undoes x64OperandEncode.
const std::vector<uint8_t>& x64OperandFilterCode();

// Runs the program on `encoded` as the unpacker would at `fileOffset`: true
// when it gives back `original` within kX64FilterWorkPerByte instructions
// per byte. `instructions` receives the count.
bool x64OperandFilterFits(const std::vector<uint8_t>& encoded, const std::vector<uint8_t>& original,
                          uint32_t fileOffset, uint64_t& instructions);
