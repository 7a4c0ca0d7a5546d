// The native standard filters: the documented examples, and each one as the
// exact inverse of the packer's transform on random data.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pack/filter_transforms.h"
#include "unpack/filter_test_support.h"

namespace {

using filtertest::FilterRun;
using filtertest::recordFor;
using filtertest::runStandardFilter;
using Bytes = std::vector<uint8_t>;

// Deterministic per seed: each byte is the low 8 bits of one mt19937 draw, so a failing case
// reproduces exactly from its seed.
Bytes randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Code with plenty of E8/E9 opcodes whose operands fall in every range the
// filter treats differently: small positive, small negative, far away.
Bytes x86LikeBytes(size_t size, uint32_t seed) {
  // This generator uses `seed` and the background bytes use `seed + 1`, so opcode positions and
  // filler come from separate streams.
  std::mt19937 random(seed);
  Bytes bytes = randomBytes(size, seed + 1);
  // Opcodes land 5 to 12 bytes apart (5 plus 0..7). The loop runs only while a whole 5-byte
  // instruction fits, so no operand is cut off at the block end.
  for (size_t pos = 0; pos + 5 <= size; pos += 5 + random() % 8) {
    bytes[pos] = random() % 2 ? 0xE8 : 0xE9;
    uint32_t word;
    // Four operand ranges. Case 0 is below 0x1000000. Case 1 is a small negative value in two's
    // complement, so 0x20 becomes 0xFFFFFFE0. Case 2 lies just below 0x1000000. The default is any
    // 32-bit value.
    switch (random() % 4) {
      case 0: word = random() % 0x1000000; break;
      case 1: word = static_cast<uint32_t>(-static_cast<int32_t>(random() % 0x20000)); break;
      case 2: word = 0x1000000 - random() % 0x20000; break;
      default: word = random(); break;
    }
    // Stored little-endian: the word 0x00002000 becomes the bytes 00 20 00 00.
    for (int i = 0; i < 4; i++) bytes[pos + 1 + i] = static_cast<uint8_t>(word >> (8 * i));
  }
  return bytes;
}

TEST(StandardFilters, X86CallExample) {
  Bytes block = {0xE8, 0x00, 0x20, 0x00, 0x00, 0x90, 0x90, 0x90};
  // R0 and R1 are 0 and the file position is 0x1000, so the call at offset 0 is resolved against
  // that position.
  Bytes out = runStandardFilter(kStandardX86Call, block, 0, 0, 0x1000);
  ASSERT_EQ(out.size(), block.size());
  // Reassembles the little-endian operand. The expected value is 0x2000 - 0x1001 = 0xFFF: the
  // stored 0x2000 less the file position plus one.
  uint32_t word = out[1] | out[2] << 8 | out[3] << 16 | out[4] << 24;
  EXPECT_EQ(word, 0x2000u - 0x1001u);
}

TEST(StandardFilters, TextCaseExample) {
  // Five input bytes give three output bytes. The pair 2, 0x61 becomes 0x41, the pair 2, 2 becomes
  // a single 2, and 0x62 passes through.
  EXPECT_EQ(runStandardFilter(kStandardTextCase, {2, 0x61, 2, 2, 0x62}), (Bytes{0x41, 2, 0x62}));
}

TEST(StandardFilters, DeltaExample) {
  const uint8_t a = 10, b = 20, c = 30, d = 45;
  // R0 = 2 channels. The input holds each channel's bytes together, and the output interleaves
  // them. Each output byte is the previous byte of its channel minus the input byte, starting from
  // 0. For channel 0 that gives 0 - 10 = 246, then 246 - 20 = 226.
  Bytes out = runStandardFilter(kStandardDelta, {a, b, c, d}, 2);
  EXPECT_EQ(out, (Bytes{uint8_t(-a), uint8_t(-c), uint8_t(-a - b), uint8_t(-c - d)}));
}

TEST(StandardFilters, X86RoundTrip) {
  for (bool withJumps : {false, true}) {
    // With offset 0xFFFF00, positions in the 20000-byte block run past 0x1000000. The seed changes
    // with both the offset and the jump flag.
    for (uint32_t fileOffset : {0u, 0x1000u, 0x123457u, 0xFFFF00u}) {
      Bytes original = x86LikeBytes(20000, fileOffset + withJumps);
      Bytes packed = original;
      x86Encode(packed, fileOffset, withJumps);
      // Guards against a round trip that passes only because the encoder changed nothing.
      ASSERT_NE(packed, original);
      int kind = withJumps ? kStandardX86CallJump : kStandardX86Call;
      EXPECT_EQ(runStandardFilter(kind, packed, 0, 0, fileOffset), original) << withJumps << " " << fileOffset;
    }
  }
}

// x86Call leaves E9 alone; x86CallJump does not.
TEST(StandardFilters, X86CallIgnoresJumps) {
  Bytes block = {0xE9, 0x00, 0x20, 0x00, 0x00, 0x90};
  EXPECT_EQ(runStandardFilter(kStandardX86Call, block, 0, 0, 0x1000), block);
  EXPECT_NE(runStandardFilter(kStandardX86CallJump, block, 0, 0, 0x1000), block);
}

TEST(StandardFilters, ItaniumRoundTrip) {
  for (uint32_t fileOffset : {0u, 0x10u, 0x123450u}) {
    // 1000 whole 16-byte units plus a 7-byte tail.
    Bytes original = randomBytes(16 * 1000 + 7, fileOffset);
    Bytes packed = original;
    itaniumEncode(packed, fileOffset);
    ASSERT_NE(packed, original);
    EXPECT_EQ(runStandardFilter(kStandardItaniumBranch, packed, 0, 0, fileOffset), original);
  }
}

TEST(StandardFilters, DeltaRoundTrip) {
  for (uint32_t channels : {1u, 2u, 3u, 4u, 7u}) {
    // None of 2, 3, 4 or 7 divides 5003, so the channels end with unequal lengths.
    Bytes original = randomBytes(5003, channels);
    EXPECT_EQ(runStandardFilter(kStandardDelta, deltaEncode(original, channels), channels), original) << channels;
  }
}

// Smooth image rows exercise all three predictors; noise exercises the rest.
TEST(StandardFilters, RgbRoundTrip) {
  std::mt19937 random(3);
  for (uint32_t stride : {6u, 30u, 300u}) {
    for (uint32_t posR : {0u, 1u, 2u}) {
      // The two extra bytes keep the size off a multiple of the stride. R0 carries the stride and
      // R1 carries posR.
      Bytes original(stride * 40 + 2);
      for (size_t i = 0; i < original.size(); i++) {
        size_t row = i / stride, column = i % stride;
        // Values rise with row and column, get a per-channel offset, and carry a little noise, so
        // neighbouring bytes stay close.
        original[i] = static_cast<uint8_t>(row * 3 + column / 3 * 5 + (i % 3) * 40 + random() % 5);
      }
      if (posR == 2) original = randomBytes(original.size(), stride);
      Bytes packed = rgbEncode(original, stride, posR);
      EXPECT_EQ(runStandardFilter(kStandardRgb, packed, stride, posR), original) << stride << " " << posR;
    }
  }
}

TEST(StandardFilters, AudioRoundTrip) {
  std::mt19937 random(5);
  for (uint32_t channels : {1u, 2u, 4u}) {
    Bytes original(30000);
    for (size_t i = 0; i < original.size(); i++) {
      // i / channels is the frame index, so every channel of a frame shares t, while each channel
      // gets its own period.
      double t = static_cast<double>(i / channels);
      original[i] = static_cast<uint8_t>(128 + 100 * std::sin(t / (20.0 + i % channels)) + random() % 7);
    }
    Bytes packed = audioEncode(original, channels);
    EXPECT_EQ(runStandardFilter(kStandardAudio, packed, channels), original) << channels;
    Bytes noise = randomBytes(3001, channels);
    EXPECT_EQ(runStandardFilter(kStandardAudio, audioEncode(noise, channels), channels), noise);
  }
}

TEST(StandardFilters, TextCaseRoundTrip) {
  Bytes original = randomBytes(10000, 11);
  // Letters every third byte and a byte 2 every 17th byte make the cases from the example above
  // frequent.
  for (size_t i = 0; i < original.size(); i += 3) original[i] = static_cast<uint8_t>('A' + i % 26);
  for (size_t i = 1; i < original.size(); i += 17) original[i] = 2;
  EXPECT_EQ(runStandardFilter(kStandardTextCase, textCaseEncode(original)), original);
}

struct LimitCase {
  int kind;
  uint32_t limit;
  bool setsOutputStart;
};

// Oversized blocks (by R4) are refused and memory is left as it was; the
// two-copy filters still set the output start first.
TEST(StandardFilters, OversizedBlocksAreRefused) {
  // Each case gives the R4 value that is refused and whether the output start is still set to it.
  const LimitCase cases[] = {
      {kStandardX86Call, 0x3C000, false}, {kStandardX86CallJump, 0x3C000, false},
      {kStandardItaniumBranch, 0x3C000, false}, {kStandardDelta, 0x1E000, true},
      {kStandardRgb, 0x1E000, true},        {kStandardAudio, 0x1E000, true},
      {kStandardTextCase, 0x1E000, false},
  };
  for (const LimitCase& c : cases) {
    FilterRun run;
    FilterRecordSpec spec = recordFor(standardFilterCode(c.kind), 64);
    // 0x13 has bits 0, 1 and 4 set.
    spec.registerMask = 0x13;  // R0, R1, R4
    spec.registers[0] = 3;
    spec.registers[1] = 0;
    spec.registers[4] = c.limit;
    ASSERT_TRUE(run.add(spec));
    run.vm.prepare();
    // Fills the block and 16 bytes beyond it. Byte 0 is 0xE8, so the x86 filters would find an
    // opcode if they ran.
    for (uint32_t i = 0; i < c.limit + 16; i++) run.vm.memory[i] = static_cast<uint8_t>(i * 13 + 0xE8);
    Bytes before(run.vm.memory, run.vm.memory + kVmGlobalAddress);
    run.vm.runFilter(run.lastEntry(), 0);
    EXPECT_EQ(Bytes(run.vm.memory, run.vm.memory + kVmGlobalAddress), before) << c.kind;
    // The output size of 64 comes from the record's block length, not from R4.
    EXPECT_EQ(run.lastEntry()->outputStart, c.setsOutputStart ? c.limit : 0u) << c.kind;
    EXPECT_EQ(run.lastEntry()->outputSize, 64u);
  }
}

// Just below the limit the filter works.
TEST(StandardFilters, LargestBlocksAreFiltered) {
  // One byte under the refusal limit for delta (0x1E000); the code below is one byte under the x86
  // limit (0x3C000).
  Bytes original = randomBytes(0x1E000 - 1, 9);
  EXPECT_EQ(runStandardFilter(kStandardDelta, deltaEncode(original, 3), 3), original);
  Bytes code = x86LikeBytes(0x3C000 - 1, 10);
  Bytes packed = code;
  x86Encode(packed, 0, true);
  EXPECT_EQ(runStandardFilter(kStandardX86CallJump, packed), code);
}

}  // namespace
