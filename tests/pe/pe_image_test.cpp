// A new resource section in a program image: the sections behind it move
// with their data directories, the headers that depend on it follow, and
// layouts where that is not safe are refused with the image unchanged.
#include <gtest/gtest.h>

#include "pe/pe_image.h"
#include "pe/program_image.h"

namespace {

// A single icon group with id 100 and 40 bytes of data; the image built from it starts every test
// here.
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
  // writeImageResources changes the image in place and reports through error.
  ASSERT_TRUE(writeImageResources(image, tree, error)) << error;

  // The tree is written at 0x2000, where .rsrc lies. Its raw size is rounded up to the file
  // alignment of 0x200, so 0x1300 bytes would take 0x1400.
  const uint32_t treeSize = static_cast<uint32_t>(tree.write(0x2000).size());
  const uint32_t rawSize = (treeSize + 0x1FF) / 0x200 * 0x200;
  // Section headers are 40 bytes each, with .rsrc second and .reloc third.
  const uint32_t rsrc = kSectionTable + 40, reloc = kSectionTable + 80;
  EXPECT_EQ(readDword(image, rsrc + 8), treeSize);
  EXPECT_EQ(readDword(image, rsrc + 16), rawSize);
  EXPECT_EQ(readDword(image, kDirectories + 2 * 8 + 4), treeSize);
  // The relocations follow on the next page and after the new raw data.
  const uint32_t relocAddress = 0x2000 + (treeSize + 0xFFF) / 0x1000 * 0x1000;
  EXPECT_EQ(readDword(image, reloc + 12), relocAddress);
  EXPECT_EQ(readDword(image, reloc + 20), 0x600 + rawSize);
  // The relocation directory keeps its offset of 0x10 into the moved section.
  EXPECT_EQ(readDword(image, kDirectories + 5 * 8), relocAddress + 0x10);
  // The image is now the first 0x600 bytes, the new resource data and the 0x200 relocation bytes.
  // The 0xAB fill shows that their content moved too.
  EXPECT_EQ(image.size(), 0x600u + rawSize + 0x200);
  EXPECT_EQ(image[0x600 + rawSize], 0xAB);
  EXPECT_EQ(readDword(image, kOptional + 56), relocAddress + 0x1000);
  // The initialized data total of 0x400 loses the old 0x200 of resources and gains the new raw
  // size.
  EXPECT_EQ(readDword(image, kOptional + 8), 0x400u - 0x200 + rawSize);
  // The checksum is recomputed with its own field left out, and must not stay zero.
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
  // Each image changes one thing in an otherwise valid layout.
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
  // DataAfterResources gives .reloc read-only characteristics instead of discardable ones, so the
  // section behind the resources cannot simply move.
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
    // A byte-for-byte comparison shows that a refused image was left untouched.
    EXPECT_EQ(image, c.image) << c.name;
  }
}

TEST(ProgramImage, ChecksumFoldsCarriesAndAddsTheLength) {
  // Words 0xFFFF + 0x0002 fold to 0x0002; the field (bytes 4 to 7) counts as
  // zero; an odd last byte is a word of its own; the length is added.
  const Bytes image = {0xFF, 0xFF, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44, 0x05};
  // 0xFFFF + 0x0002 = 0x10001 folds to 0x0002. The bytes 0x11 to 0x44 are the field and count as
  // zero, the odd last byte adds 0x05, and the length adds 9.
  EXPECT_EQ(imageChecksum(image, 4), 0x0002u + 0x0005u + 9u);
}

}  // namespace
