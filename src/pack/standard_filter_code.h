// Bytecode that the unpacker recognises as one of its standard filters. Only
// the code's length, CRC-32 and check byte matter, so the bytes are made up:
// a fixed filler with a few bytes solved for so that the CRC-32 and the XOR
// check come out right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `kind` is a VmStandardKind (1..7).
std::vector<uint8_t> standardFilterCode(int kind);

// Bytes of the given length whose CRC-32 is `crc` and whose first byte is
// the XOR of the others; `filler` seeds the bytes that are not solved for.
std::vector<uint8_t> codeWithCrc(size_t length, uint32_t crc, uint8_t filler);
