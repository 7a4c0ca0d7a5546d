// Little-endian appends and patches for the writer's byte vectors: every
// integer in the archive is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void putByte(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

inline void putWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void putDword(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void putBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void patchWord(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A byte of `bytes`, or 0 past its end: lets the writer look at a header the
// way the reader would without reading outside it.
inline uint8_t byteOrZero(const std::vector<uint8_t>& bytes, size_t at) { return at < bytes.size() ? bytes[at] : 0; }

inline uint16_t wordOrZero(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(byteOrZero(bytes, at) | byteOrZero(bytes, at + 1) << 8);
}
