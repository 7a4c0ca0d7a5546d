// A small 64-bit program image for the tests of the resource writer:
// headers, code, the resource section and base relocations behind it, laid
// out as the linker lays out the stub.
#pragma once

#include <algorithm>

#include "pe/byte_view.h"
#include "pe/resource_tree.h"

const uint32_t kOptional = 0x40 + 24;   // PE32+ optional header
const uint32_t kDirectories = kOptional + 112;
const uint32_t kSectionTable = kOptional + 240;
const uint32_t kReadOnlyData = 0x40000040;
const uint32_t kDiscardableData = 0x42000040;

struct SectionPlan {
  const char* name;
  uint32_t address, rawPointer, characteristics;
  Bytes content;  // rawSize 0x200
};

// A 64-bit program image: headers, code, resources, base relocations.
inline Bytes programImage(const ResourceTree& resources, uint32_t afterResources = kDiscardableData) {
  std::vector<SectionPlan> sections = {
      {".text", 0x1000, 0x400, 0x60000020, Bytes(0x200, 0xC3)},
      {".rsrc", 0x2000, 0x600, kReadOnlyData, resources.write(0x2000)},
      {".reloc", 0x3000, 0x800, afterResources, Bytes(0x200, 0xAB)},
  };
  Bytes image(0xA00, 0);
  image[0] = 'M';
  image[1] = 'Z';
  writeDword(image, 0x3C, 0x40);
  writeDword(image, 0x40, 0x00004550);
  writeWord(image, 0x44, 0x8664);
  writeWord(image, 0x46, static_cast<uint16_t>(sections.size()));
  writeWord(image, 0x54, 240);
  writeWord(image, kOptional, 0x20B);
  writeDword(image, kOptional + 8, 0x400);  // initialized data
  writeDword(image, kOptional + 32, 0x1000);
  writeDword(image, kOptional + 36, 0x200);
  writeDword(image, kOptional + 56, 0x4000);
  writeDword(image, kOptional + 60, 0x400);
  writeDword(image, kOptional + 108, 16);
  writeDword(image, kDirectories + 2 * 8, 0x2000);
  writeDword(image, kDirectories + 2 * 8 + 4, static_cast<uint32_t>(sections[1].content.size()));
  writeDword(image, kDirectories + 5 * 8, 0x3010);
  writeDword(image, kDirectories + 5 * 8 + 4, 0x20);
  for (size_t i = 0; i < sections.size(); i++) {
    const SectionPlan& s = sections[i];
    const uint32_t at = kSectionTable + static_cast<uint32_t>(i) * 40;
    for (int k = 0; s.name[k]; k++) image[at + k] = static_cast<uint8_t>(s.name[k]);
    writeDword(image, at + 8, static_cast<uint32_t>(s.content.size()));
    writeDword(image, at + 12, s.address);
    writeDword(image, at + 16, 0x200);
    writeDword(image, at + 20, s.rawPointer);
    writeDword(image, at + 36, s.characteristics);
    std::copy(s.content.begin(), s.content.end(), image.begin() + s.rawPointer);
  }
  return image;
}

