// The headers of an x64 program image as the packer's content probe reads
// them: the pointer to the signature, the signature, the machine, the
// section count and the section table's raw places and characteristics.
// Nothing else is filled in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PeSection {
  uint32_t rawOffset;
  uint32_t rawSize;
  uint32_t characteristics;
};

const uint32_t kPeCodeSection = 0x60000020;  // code, execute, read
const size_t kPeSectionTableAt = 0x80 + 24 + 0xF0;

inline void putLittle32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) out[at + i] = uint8_t(value >> (8 * i));
}

// Writes the headers over the start of `image`; table entries that do not
// fit in it are left out (a table cut short).
inline void writePeHeaders(std::vector<uint8_t>& image, const std::vector<PeSection>& sections) {
  image[0] = 'M';
  image[1] = 'Z';
  putLittle32(image, 0x3C, 0x80);
  putLittle32(image, 0x80, 0x00004550);
  image[0x84] = 0x64;  // x64
  image[0x85] = 0x86;
  image[0x86] = uint8_t(sections.size());
  image[0x87] = uint8_t(sections.size() >> 8);
  image[0x80 + 20] = 0xF0;  // size of the optional header
  for (size_t i = 0; i < sections.size(); i++) {
    const size_t at = kPeSectionTableAt + 40 * i;
    if (at + 40 > image.size()) break;
    putLittle32(image, at + 16, sections[i].rawSize);
    putLittle32(image, at + 20, sections[i].rawOffset);
    putLittle32(image, at + 36, sections[i].characteristics);
  }
}
