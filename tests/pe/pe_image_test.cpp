// A new resource section in a program image: the sections behind it move
// with their data directories, the headers that depend on it follow, and
// layouts where that is not safe are refused with the image unchanged.
#include <gtest/gtest.h>

#include "pe/pe_image.h"

namespace {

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
Bytes programImage(const ResourceTree& resources, uint32_t afterResources = kDiscardableData) {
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

ResourceTree smallTree() {
  ResourceTree tree;
  Resource icon;
  icon.type = ResourceKey::id(kResourceIconGroup);
  icon.name = ResourceKey::id(100);
  icon.data = Bytes(40, 1);
  tree.add(icon);
  return tree;
}

TEST(ProgramImage, LargerResourcesMoveTheRelocationsAndFixTheHeaders) {
  Bytes image = programImage(smallTree());
  ResourceTree tree = smallTree();
  Resource version;
  version.type = ResourceKey::id(kResourceVersion);
  version.name = ResourceKey::id(1);
  version.data = Bytes(0x1234, 0x5A);
  tree.add(version);
  std::string error;
  ASSERT_TRUE(writeImageResources(image, tree, error)) << error;

  const uint32_t treeSize = static_cast<uint32_t>(tree.write(0x2000).size());
  const uint32_t rawSize = (treeSize + 0x1FF) / 0x200 * 0x200;
  const uint32_t rsrc = kSectionTable + 40, reloc = kSectionTable + 80;
  EXPECT_EQ(readDword(image, rsrc + 8), treeSize);
  EXPECT_EQ(readDword(image, rsrc + 16), rawSize);
  EXPECT_EQ(readDword(image, kDirectories + 2 * 8 + 4), treeSize);
  // The relocations follow on the next page and after the new raw data.
  const uint32_t relocAddress = 0x2000 + (treeSize + 0xFFF) / 0x1000 * 0x1000;
  EXPECT_EQ(readDword(image, reloc + 12), relocAddress);
  EXPECT_EQ(readDword(image, reloc + 20), 0x600 + rawSize);
  EXPECT_EQ(readDword(image, kDirectories + 5 * 8), relocAddress + 0x10);
  EXPECT_EQ(image.size(), 0x600u + rawSize + 0x200);
  EXPECT_EQ(image[0x600 + rawSize], 0xAB);
  EXPECT_EQ(readDword(image, kOptional + 56), relocAddress + 0x1000);
  EXPECT_EQ(readDword(image, kOptional + 8), 0x400u - 0x200 + rawSize);
  EXPECT_EQ(readDword(image, kOptional + 64), imageChecksum(image, kOptional + 64));
  EXPECT_NE(readDword(image, kOptional + 64), 0u);

  ResourceTree back;
  ASSERT_TRUE(readImageResources(image, back, error)) << error;
  ASSERT_NE(back.find(kResourceVersion, 1), nullptr);
  EXPECT_EQ(back.find(kResourceVersion, 1)->data, Bytes(0x1234, 0x5A));
}

TEST(ProgramImage, UnsafeLayoutsAreRefusedAndLeftAlone) {
  struct Case {
    const char* name;
    Bytes image;
    const char* message;
  };
  Bytes signedImage = programImage(smallTree());
  writeDword(signedImage, kDirectories + 4 * 8, 0xA00);
  Bytes withOverlay = programImage(smallTree());
  withOverlay.push_back(0);
  Bytes notPe = programImage(smallTree());
  notPe[0x41] = 'X';
  Bytes noResources = programImage(smallTree());
  writeDword(noResources, kDirectories + 2 * 8, 0);
  Bytes hugeAlignment = programImage(smallTree());
  writeDword(hugeAlignment, kOptional + 36, 0x80000000u);
  Bytes oddAlignment = programImage(smallTree());
  writeDword(oddAlignment, kOptional + 32, 0x1800);
  Bytes sectionOutside = programImage(smallTree());
  writeDword(sectionOutside, kSectionTable + 20, 0x10000);
  for (const Case& c : {Case{"Signed", signedImage, "is signed"}, Case{"Overlay", withOverlay, "data after its last"},
                        Case{"DataAfterResources", programImage(smallTree(), kReadOnlyData), "a section the program uses"},
                        Case{"NotAProgram", notPe, "not a Windows program image"},
                        Case{"NoResources", noResources, "no resource section"},
                        Case{"SectionOutsideTheFile", sectionOutside, "not a Windows program image"},
                        Case{"HugeFileAlignment", hugeAlignment, "not a Windows program image"},
                        Case{"AlignmentNotAPowerOfTwo", oddAlignment, "not a Windows program image"},
                        Case{"Truncated", Bytes(notPe.begin(), notPe.begin() + 0x100), "not a Windows program image"}}) {
    Bytes image = c.image;
    std::string error;
    EXPECT_FALSE(writeImageResources(image, smallTree(), error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(image, c.image) << c.name;
  }
}

TEST(ProgramImage, ChecksumFoldsCarriesAndAddsTheLength) {
  // Words 0xFFFF + 0x0002 fold to 0x0002; the field (bytes 4 to 7) counts as
  // zero; an odd last byte is a word of its own; the length is added.
  const Bytes image = {0xFF, 0xFF, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44, 0x05};
  EXPECT_EQ(imageChecksum(image, 4), 0x0002u + 0x0005u + 9u);
}

}  // namespace
