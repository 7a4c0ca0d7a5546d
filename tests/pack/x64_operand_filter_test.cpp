// The operand filter for x64 code: the program the unpacker interprets
// undoes the packer's transform exactly, at every position and alignment a
// region's scan can meet, within the work the packer allows; data that
// would cost more keeps the call filter only; and program images with such
// code unpack whole through the decoder with its work allowance.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pack/compressor.h"
#include "pack/pack_stream.h"
#include "pack/x64_operand_filter.h"
#include "pack_test_data.h"
#include "packed_stream_rig.h"
#include "support/pe_headers.h"

namespace {

const uint8_t kCallSlot[] = {0xFF, 0x15};
const uint8_t kJumpSlot[] = {0xFF, 0x25};
const uint8_t kLoad[] = {0x48, 0x8B, 0x05};
const uint8_t kAddress[] = {0x4C, 0x8D, 0x0D};
const uint8_t kStore[] = {0x48, 0x89, 0x3D};
const uint8_t kNotRipRelative[] = {0x48, 0x8B, 0x45};  // [rbp + d8]
const uint8_t kOtherOpcode[] = {0x48, 0x03, 0x05};

struct Piece {
  const uint8_t* bytes;
  size_t size;
};
const Piece kPieces[] = {{kCallSlot, 2}, {kJumpSlot, 2}, {kLoad, 3}, {kAddress, 3},
                         {kStore, 3},    {kNotRipRelative, 3}, {kOtherOpcode, 3}};

// x64-like code: instructions through a few import slots and globals,
// filler between them.
std::vector<uint8_t> x64Code(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const Piece& piece = kPieces[random() % 7];
    out.insert(out.end(), piece.bytes, piece.bytes + piece.size);
    uint32_t target = 0x40000 + 8 * uint32_t(random() % 64);
    uint32_t displacement = target - uint32_t(out.size() + 4);
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(displacement >> (8 * i)));
    for (uint32_t n = random() % 9; n > 0; n--) out.push_back(uint8_t(random() % 3 == 0 ? 0x48 : random()));
  }
  out.resize(size);
  return out;
}

bool fits(const std::vector<uint8_t>& original, uint32_t fileOffset, uint64_t& work) {
  std::vector<uint8_t> encoded = original;
  x64OperandEncode(encoded, fileOffset);
  return x64OperandFilterFits(encoded, original, fileOffset, work);
}

TEST(X64OperandFilter, ProgramUndoesTheTransform) {
  // Instructions at every offset of the unrolled scan and at the very end
  // of the region, back to back, and regions too short for any.
  for (size_t size = 0; size <= 24; size++) {
    for (const Piece& piece : kPieces) {
      for (size_t at = 0; at + piece.size <= size; at++) {
        std::vector<uint8_t> data(size, 0x90);
        std::copy(piece.bytes, piece.bytes + piece.size, data.begin() + at);
        uint64_t work;
        EXPECT_TRUE(fits(data, 0x1234, work)) << "size " << size << " at " << at;
      }
    }
  }
  const std::vector<uint8_t> backToBack = {0xFF, 0x15, 0xFF, 0x15, 0xFF, 0x25, 0x48, 0x8B,
                                           0x05, 0xFF, 0x15, 1, 2, 3, 4, 0x48, 0x8B, 0x05};
  uint64_t work;
  EXPECT_TRUE(fits(backToBack, 0, work));
  for (uint32_t seed = 1; seed <= 4; seed++) {
    const std::vector<uint8_t> code = x64Code(0x30000 - seed * 1001, seed);
    EXPECT_TRUE(fits(code, seed * 0x10000, work)) << seed;
    EXPECT_LE(work, 5 * code.size()) << seed;
  }
}

TEST(X64OperandFilter, TransformMakesEqualTargetsEqual) {
  // Two calls through one slot from different places read the same bytes.
  std::vector<uint8_t> data(64, 0x90);
  auto call = [&](size_t at, uint32_t slot) {
    data[at] = 0xFF;
    data[at + 1] = 0x15;
    uint32_t displacement = slot - uint32_t(at + 6);
    for (int i = 0; i < 4; i++) data[at + 2 + i] = uint8_t(displacement >> (8 * i));
  };
  call(3, 0x2000);
  call(40, 0x2000);
  x64OperandEncode(data, 0x100);
  EXPECT_TRUE(std::equal(data.begin() + 3, data.begin() + 9, data.begin() + 40));
}

TEST(X64OperandFilter, CostlyDataIsRefused) {
  // Every byte starts a candidate that fails late: more work per byte than
  // the packer allows.
  std::vector<uint8_t> costly;
  while (costly.size() < 0x8000) costly.insert(costly.end(), {0x48, 0x8B, 0x45});
  uint64_t work;
  EXPECT_FALSE(fits(costly, 0, work));
  EXPECT_GT(work, 0u);

  FilePlan plan;
  plan.filter = StreamFilter::kX86;
  plan.codeRanges = {{0, costly.size()}};
  plan.x64Operands = true;
  std::vector<FilterRegion> regions;
  applyStreamFilters(costly.data(), costly.size(), plan, 0, regions);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].kind, int(kStandardX86Call));

  const std::vector<uint8_t> code = x64Code(0x8000, 9);
  regions.clear();
  applyStreamFilters(code.data(), code.size(), plan, 0, regions);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[1].kind, kX64OperandFilter);
  EXPECT_EQ(regions[1].position, regions[0].position);
  EXPECT_EQ(regions[1].length, regions[0].length);
}

TEST(X64OperandFilter, RealCodeFitsEveryRegion) {
  const std::vector<uint8_t> dll = wineBinary("advapi32.dll");
  if (dll.empty()) GTEST_SKIP() << "no Wine DLLs on this machine";
  FilePlan plan;
  plan.filter = StreamFilter::kX86;
  plan.codeRanges = peCodeRanges(dll.data(), dll.size());
  plan.x64Operands = true;
  std::vector<FilterRegion> regions;
  applyStreamFilters(dll.data(), dll.size(), plan, 0, regions);
  ASSERT_FALSE(regions.empty());
  size_t operandRegions = 0;
  for (const FilterRegion& region : regions) {
    if (region.kind != kX64OperandFilter) continue;
    operandRegions++;
    std::vector<uint8_t> original(dll.begin() + region.position, dll.begin() + region.position + region.length);
    uint64_t work;
    EXPECT_TRUE(fits(original, region.position, work));
    EXPECT_LE(work, 5 * uint64_t(region.length)) << region.position;
  }
  EXPECT_EQ(operandRegions * 2, regions.size());
}

// An x64 image whose one section is code from the headers to the end, the
// costly stretch in its middle.
std::vector<uint8_t> x64Image(size_t size) {
  std::vector<uint8_t> image = x64Code(size, 30);
  std::fill(image.begin(), image.begin() + 0x400, 0);
  writePeHeaders(image, {{0x400, uint32_t(size - 0x400), kPeCodeSection}});
  for (size_t at = size / 2; at + 3 <= size / 2 + 0x20000; at += 3) {
    image[at] = 0x48;
    image[at + 1] = 0x8B;
    image[at + 2] = 0x45;
  }
  return image;
}

TEST(X64OperandFilter, ImagesUnpackWithinTheWorkAllowance) {
  const std::vector<uint8_t> image = x64Image(0xC0000);
  for (bool solid : {false, true}) {
    CompressionSettings settings;
    settings.level = 3;
    settings.solid = solid;
    Compressor compressor(settings);
    UnpackRig rig;
    for (int file = 0; file < 2; file++) {
      PackedFile packed = compressor.packFile("code.dll", image);
      EXPECT_TRUE(rig.unpack(packed, image.size()) == image) << solid << " file " << file;
    }
  }
}

}  // namespace
