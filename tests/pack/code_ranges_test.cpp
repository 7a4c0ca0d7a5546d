// The call filter in program images: the code sections are found from the
// section table (and nothing is trusted from a table that is cut short or
// absurd), only they are filtered, in regions the decoder's filter takes,
// also when the file arrives in pieces that cut a section, and the result
// unpacks to the original.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pack/compressor.h"
#include "pack/content_probe.h"
#include "pack/pack_stream.h"
#include "pack_test_data.h"
#include "packed_stream_rig.h"
#include "support/pe_headers.h"

namespace {

const uint32_t kCode = kPeCodeSection;
const uint32_t kExecOnly = 0x20000000;  // execute, not marked as code
const uint32_t kData = 0xC0000040;      // initialized data, read, write

// An x64 image's headers with the given section table; `size` bytes in all.
std::vector<uint8_t> imageHeaders(const std::vector<PeSection>& sections, size_t size) {
  std::vector<uint8_t> out(size, 0);
  writePeHeaders(out, sections);
  return out;
}

TEST(CodeRanges, FoundFromTheSectionTable) {
  struct Case {
    const char* what;
    std::vector<PeSection> sections;
    size_t size;
    std::vector<FileRange> expected;
  };
  const std::vector<Case> cases = {
      {"code between data", {{0x400, 0x1000, kData}, {0x1400, 0x3000, kCode}, {0x4400, 0x800, kData}}, 0x5000,
       {{0x1400, 0x3000}}},
      {"executable without the code flag", {{0x400, 0x200, kExecOnly}}, 0x1000, {{0x400, 0x200}}},
      {"listed out of order", {{0x3000, 0x100, kCode}, {0x1000, 0x100, kCode}}, 0x4000,
       {{0x1000, 0x100}, {0x3000, 0x100}}},
      {"overlapping and touching sections merge", {{0x1000, 0x800, kCode}, {0x1400, 0x800, kCode}, {0x1C00, 0x100, kCode}},
       0x4000, {{0x1000, 0xD00}}},
      {"empty and tiny code sections skipped", {{0x400, 0, kCode}, {0x600, 8, kCode}, {0x800, 0x400, kCode}}, 0x1000,
       {{0x800, 0x400}}},
      {"no code: the whole file", {{0x400, 0x200, kData}}, 0x1000, {}},
      {"section table cut short", {{0x400, 0x200, kCode}, {0x600, 0x200, kCode}}, kPeSectionTableAt + 60, {}},
      {"more sections than Windows loads", std::vector<PeSection>(97, {0x400, 0x200, kCode}), 0x2000, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = imageHeaders(c.sections, c.size);
    std::vector<FileRange> ranges = peCodeRanges(image.data(), image.size());
    ASSERT_EQ(ranges.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < ranges.size(); i++) {
      EXPECT_EQ(ranges[i].offset, c.expected[i].offset) << c.what << " range " << i;
      EXPECT_EQ(ranges[i].length, c.expected[i].length) << c.what << " range " << i;
    }
  }
}

TEST(CodeRanges, NoImageNoRanges) {
  std::vector<uint8_t> image = imageHeaders({{0x400, 0x200, kCode}}, 0x1000);
  std::vector<uint8_t> noMz = image, noPe = image, farPe = image;
  noMz[0] = 'X';
  noPe[0x81] = 'X';
  putLittle32(farPe, 0x3C, 0xFFFFFFF0);
  for (const std::vector<uint8_t>* data : {&noMz, &noPe, &farPe})
    EXPECT_TRUE(peCodeRanges(data->data(), data->size()).empty());
  EXPECT_TRUE(peCodeRanges(image.data(), 0x40).empty());
}

// A DLL built with debug information: code in the middle, and data full of
// E8 bytes before small numbers on both sides of it.
std::vector<uint8_t> imageWithDebugData(uint32_t codeAt, uint32_t codeSize, size_t size) {
  std::vector<uint8_t> image = imageHeaders({{codeAt, codeSize, kCode}, {codeAt + codeSize, uint32_t(size) - codeAt - codeSize, kData}}, size);
  std::vector<uint8_t> code = codeBytes(codeSize, 90);
  std::copy(code.begin() + 0x200, code.end(), image.begin() + codeAt + 0x200);
  std::mt19937 random(91);
  for (size_t at = 0x400; at + 5 <= size; at += 5) {
    if (at + 5 > codeAt && at < size_t(codeAt) + codeSize) continue;
    image[at] = 0xE8;
    putLittle32(image, at + 1, random() % 4096);
  }
  return image;
}

TEST(CodeRanges, OnlyTheCodeIsFilteredPieceByPiece) {
  const uint32_t codeAt = 0x2000, codeSize = 0x75000;  // three filter regions, the last a short one
  std::vector<uint8_t> image = imageWithDebugData(codeAt, codeSize, 0xA0000);
  FilePlan plan;
  plan.filter = StreamFilter::kX86;
  plan.codeRanges = peCodeRanges(image.data(), image.size());
  ASSERT_EQ(plan.codeRanges.size(), 1u);
  for (size_t pieceBytes : {image.size(), size_t(0x10000), size_t(0x31001)}) {
    std::vector<uint8_t> filtered;
    uint64_t covered = 0, nextStart = codeAt;
    for (size_t at = 0; at < image.size(); at += pieceBytes) {
      size_t n = std::min(pieceBytes, image.size() - at);
      std::vector<FilterRegion> regions;
      std::vector<uint8_t> piece = applyStreamFilters(image.data() + at, n, plan, at, regions);
      filtered.insert(filtered.end(), piece.begin(), piece.end());
      for (const FilterRegion& region : regions) {
        // A piece may end a few bytes into a region, too few for a call.
        const uint64_t start = at + region.position;
        EXPECT_GE(start, nextStart) << pieceBytes;
        EXPECT_LE(start, nextStart + (region.position == 0 ? 4 : 0)) << pieceBytes;
        EXPECT_LE(region.position + region.length, n) << pieceBytes;
        EXPECT_LE(region.length, 0x30000u) << pieceBytes;
        nextStart = start + region.length;
        covered += region.length;
      }
    }
    EXPECT_LE(covered, codeSize) << pieceBytes;
    EXPECT_GE(covered + 4 * (image.size() / pieceBytes), codeSize) << pieceBytes;
    // Outside the code every byte is as it was.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + codeAt, filtered.begin())) << pieceBytes;
    EXPECT_TRUE(std::equal(image.begin() + codeAt + codeSize, image.end(), filtered.begin() + codeAt + codeSize))
        << pieceBytes;
    EXPECT_FALSE(std::equal(image.begin() + codeAt, image.begin() + codeAt + codeSize, filtered.begin() + codeAt))
        << pieceBytes;
  }
}

TEST(CodeRanges, ImagesRoundTrip) {
  const std::vector<uint8_t> image = imageWithDebugData(0x2000, 0x75000, 0xA0000);
  for (int level : {1, 5}) {
    for (PackFilters filters : {PackFilters::kAuto, PackFilters::kX86}) {
      CompressionSettings settings;
      settings.level = level;
      settings.filters = filters;
      Compressor compressor(settings);
      UnpackRig rig;
      PackedFile packed = compressor.packFile("debug.dll", image);
      EXPECT_EQ(std::string(packed.filter), "x86") << level;
      EXPECT_TRUE(rig.unpack(packed, image.size()) == image) << level;
    }
  }
}

}  // namespace
