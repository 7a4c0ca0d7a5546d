// The match copy: the fast piecewise copy must give what a byte-by-byte
// copy gives for every distance and length, write nothing past the match,
// and behave the same near the window end, across the wrap, with distances
// up to the window size, and while a filter region waits to be written.
#include <gtest/gtest.h>

#include <string>

#include "lz_script.h"
#include "lz_test_support.h"
#include "pack/filter_record_writer.h"
#include "pack/filter_transforms.h"
#include "pack/standard_filter_code.h"
#include "unpack/lz_copy.h"

namespace {

size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return i;
}

// Every source offset from 20 behind to 20 ahead of the destination (and
// some farther ones), every length up to 48 and the longest ones, against a
// byte loop over the same buffer; the whole buffer must agree, so a piece
// that strays past the match shows.
TEST(LzCopy, PiecewiseCopyEqualsByteCopy) {
  const int kOffsets[] = {-300, -64, -33, -32, -31, -17, -16, -15, -9, -8, -7, 300, 64, 32, 17, 16, 9, 8};
  std::vector<int> offsets(std::begin(kOffsets), std::end(kOffsets));
  for (int o = -20; o <= 20; o++) offsets.push_back(o);
  std::vector<uint32_t> lengths;
  for (uint32_t n = 1; n <= 48; n++) lengths.push_back(n);
  for (uint32_t n = 250; n <= 290; n++) lengths.push_back(n);

  const uint32_t kTo = 1000;
  std::vector<uint8_t> start = noiseData(2400, 7);
  for (int offset : offsets) {
    for (uint32_t length : lengths) {
      uint32_t from = uint32_t(int(kTo) + offset);
      std::vector<uint8_t> expected = start;
      for (uint32_t i = 0; i < length; i++) expected[kTo + i] = expected[from + i];
      std::vector<uint8_t> got = start;
      lzcopy::copyStraight(got.data(), kTo, from, length);
      ASSERT_EQ(firstDifference(got, expected), expected.size()) << "offset " << offset << " length " << length;
    }
  }
}

void expectSame(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(firstDifference(got, expected), expected.size());
}

// Fills the window with cheap long matches until `size` bytes exist.
void fillTo(LzScript& s, size_t size) {
  s.literal('q');
  s.literal('r');
  while (s.history.size() + 260 < size) s.match(258, 2);
  while (s.history.size() < size) s.literal(uint8_t(s.history.size() * 13));
}

// Some fresh literals, then a match of `length` at `distance`, shortest
// form available.
void matchAfterLiterals(LzScript& s, uint32_t length, uint32_t distance, int literals) {
  for (int i = 0; i < literals; i++) s.literal(uint8_t(s.history.size() * 29 + i));
  if (length == 2 && distance <= 256) {
    s.shortMatch(distance);
  } else if (LzEncoder::matchFits(length, distance)) {
    s.match(length, distance);
  } else {
    s.oldDistance(0, 2);  // keeps the stream going; rarely taken
  }
}

// Short distances with lengths around the piece sizes, marching across the
// window end: the straight copy just before it, the wrapping copy over it,
// and the straight copy again after it.
TEST(LzCopy, ShortDistancesAcrossTheWindowEnd) {
  const uint32_t kLengths[] = {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 31, 33, 64, 255, 260};
  LzScript s;
  s.tables();
  fillTo(s, kWindowSize - 5000);
  // Rounds of the sweep; each round shifts the literals between the
  // matches, so different matches meet the window end.
  for (int round = 0; s.history.size() < kWindowSize + 3000; round++) {
    for (uint32_t distance = 1; distance <= 20; distance++) {
      for (uint32_t length : kLengths) matchAfterLiterals(s, length, distance, int((distance + round) % 3));
    }
  }
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), s.history.size(), false}});
  expectSame(out[0], s.history);
}

// In the second pass over the window, distances close to the window size
// read the oldest bytes, just ahead of the destination: their source runs
// ahead of the copy and overlaps it when the distance is within the length
// of the window size. Distance 4 MB itself copies each byte onto itself.
TEST(LzCopy, DistancesNearTheWindowSize) {
  LzScript s;
  s.tables();
  // Distinct bytes where the sources will lie.
  fillTo(s, 100000);
  for (int i = 0; i < 5000; i++) s.literal(uint8_t(i * 131 + (i >> 7)));
  fillTo(s, kWindowSize - 1000);
  for (int i = 0; i < 3000; i++) s.literal(uint8_t(i * 57 + (i >> 5)));
  fillTo(s, kWindowSize + 100000);
  for (uint32_t back = 0; back <= 40; back++) {
    for (uint32_t length : {5u, 8u, 16u, 40u, 260u}) matchAfterLiterals(s, length, kWindowSize - back, 1);
  }
  // And the same around the window end, where the source wraps.
  fillTo(s, 2 * kWindowSize - 400);
  for (uint32_t back = 0; back <= 20; back++) matchAfterLiterals(s, 40, kWindowSize - back, 3);
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), s.history.size(), false}});
  expectSame(out[0], s.history);
}

// A delta-filtered region whose bytes come from pattern copies across the
// window end: the flush stops at the region while it is incomplete, and the
// copies into it and past the wrap must leave its start alone until it is
// complete and filtered.
TEST(LzCopy, CopiesWhileAFilterRegionWaits) {
  // The region as decoded (before the filter): period-7 pattern.
  const uint32_t kRegion = 30000;
  std::vector<uint8_t> stored(kRegion);
  for (uint32_t i = 0; i < kRegion; i++) stored[i] = uint8_t("filters"[i % 7] + (i % 7) * 17);
  // The delta filter's output for it: each byte minus its stored value,
  // running; checked against the writer's own transform.
  std::vector<uint8_t> filtered(kRegion);
  uint8_t previous = 0;
  for (uint32_t i = 0; i < kRegion; i++) filtered[i] = previous = uint8_t(previous - stored[i]);
  ASSERT_TRUE(deltaEncode(filtered, 1) == stored);

  LzScript s;
  s.tables();
  fillTo(s, kWindowSize - 10000);
  FilterRecordSpec spec;
  spec.number = 0;
  spec.blockStart = 0;
  spec.blockLength = kRegion;
  spec.registerMask = 1;
  spec.registers[0] = 1;
  spec.code = standardFilterCode(kStandardDelta);
  EncodedFilterRecord record = encodeFilterRecord(spec);
  s.encoder.filterRecord(record.flags, record.bytes);
  size_t regionStart = s.history.size();
  for (int i = 0; i < 7; i++) s.literal(stored[i]);
  // Copies of distance 7, 14 and 21 build the rest, lengths varying.
  uint32_t step = 0;
  while (s.history.size() - regionStart < kRegion) {
    uint32_t left = uint32_t(kRegion - (s.history.size() - regionStart));
    uint32_t length = 3 + (step * 37) % 250;
    if (length > left) length = left < 3 ? 3 : left;
    uint32_t distance = 7 * (1 + step % 3);
    if (length < 3 || s.history.size() - regionStart < distance) distance = 7;
    if (left < 3) {
      for (uint32_t i = 0; i < left; i++) s.literal(stored[s.history.size() - regionStart]);
      break;
    }
    s.match(length, distance);
    step++;
  }
  ASSERT_EQ(s.history.size() - regionStart, kRegion);
  s.literals("after the region");
  s.encoder.endFile(false);

  std::vector<uint8_t> expected = s.history;
  std::copy(filtered.begin(), filtered.end(), expected.begin() + long(regionStart));
  auto out = decodeStream({{s.finishFile(), expected.size(), false}});
  expectSame(out[0], expected);
}

// Damaged or hostile data may copy from before the stream's start, from
// window bytes no file has written: they read as zeros wherever the copy
// lands in the window, never as what the memory held before, also when
// a decoder before this one filled its whole window and went away.
TEST(LzCopy, CopiesFromBeforeTheFirstStartReadZeros) {
  {
    LzScript s;
    s.tables();
    fillTo(s, kWindowSize + 1000);
    s.encoder.endFile(false);
    auto out = decodeStream({{s.finishFile(), s.history.size(), false}});
    expectSame(out[0], s.history);
  }
  LzScript s;
  s.tables();
  s.literals("ab");
  std::vector<uint8_t> expected = {'a', 'b'};
  // Every source lies above the few hundred bytes written.
  for (uint32_t distance : {4096u, 65537u, 1u << 20, kWindowSize / 2 + 7, kWindowSize - 5000}) {
    s.encoder.match(40, distance);
    expected.insert(expected.end(), 40, 0);
    s.literal('c');
    expected.push_back('c');
  }
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), expected.size(), false}});
  expectSame(out[0], expected);
}

}  // namespace
