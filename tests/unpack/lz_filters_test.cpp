// Filter records inside LZ and PPMd blocks: regions are transformed by the
// filter machine when the flush writes them.
#include <gtest/gtest.h>

#include "lz_script.h"
#include "lz_test_support.h"
#include "pack/filter_record_writer.h"
#include "pack/filter_transforms.h"
#include "pack/standard_filter_code.h"
#include "unpack/support/ppmd_stream.h"
#include "unpack/vm_program.h"

namespace {

// A delta filter (channels in R0) over `length` bytes starting `start`
// bytes after the current position.
EncodedFilterRecord deltaRecord(int number, uint32_t start, uint32_t length, uint32_t channels, bool withCode) {
  FilterRecordSpec spec;
  spec.number = number;
  spec.blockStart = start;
  spec.blockLength = length;
  spec.registerMask = 1;
  spec.registers[0] = channels;
  if (withCode) spec.code = standardFilterCode(kStandardDelta);
  return encodeFilterRecord(spec);
}

std::vector<uint8_t> literalsOf(LzScript& s, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) s.encoder.literal(b);
  return bytes;
}

struct Expect {
  std::vector<uint8_t> bytes;
  void add(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// Two regions of one filter number (the second reusing it), one starting
// later than the record, with plain data around them.
TEST(LzFilters, RegionsAreFilteredInLzBlocks) {
  std::vector<uint8_t> a = textLikeData(3000, 1), b = textLikeData(2000, 2), plain = textLikeData(500, 3);
  LzScript s;
  s.tables();
  Expect expect;
  expect.add(literalsOf(s, plain));
  EncodedFilterRecord first = deltaRecord(0, 0, uint32_t(a.size()), 3, true);
  s.encoder.filterRecord(first.flags, first.bytes);
  literalsOf(s, deltaEncode(a, 3));
  expect.add(a);
  EncodedFilterRecord second = deltaRecord(0, uint32_t(plain.size()), uint32_t(b.size()), 2, false);
  s.encoder.filterRecord(second.flags, second.bytes);
  expect.add(literalsOf(s, plain));
  literalsOf(s, deltaEncode(b, 2));
  expect.add(b);
  expect.add(literalsOf(s, plain));
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), expect.bytes.size(), false}});
  EXPECT_TRUE(out[0] == expect.bytes);
}

// A region that wraps around the window end is copied to the machine in two
// pieces; a filtered block that reaches past the file size is cut there.
TEST(LzFilters, RegionAcrossTheWindowEndAndPastTheFileSize) {
  LzScript s;
  s.tables();
  s.literal('z');
  while (s.history.size() < kWindowSize - 700) s.match(258, 1);
  std::vector<uint8_t> region = textLikeData(2000, 4);
  EncodedFilterRecord record = deltaRecord(0, 0, uint32_t(region.size()), 4, true);
  s.encoder.filterRecord(record.flags, record.bytes);
  literalsOf(s, deltaEncode(region, 4));
  s.encoder.literal('!');
  s.encoder.endFile(false);
  std::vector<uint8_t> expected = s.history;
  expected.insert(expected.end(), region.begin(), region.end());
  std::vector<uint8_t> packed = s.finishFile();
  auto out = decodeStream({{packed, expected.size() + 1, false}});
  ASSERT_EQ(out[0].size(), expected.size() + 1);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out[0].begin()));
  // The size ends inside the region: the output ends there too.
  auto cut = decodeStream({{packed, s.history.size() + 10, false}});
  ASSERT_EQ(cut[0].size(), s.history.size() + 10);
  EXPECT_TRUE(std::equal(cut[0].begin(), cut[0].end(), expected.begin()));
}

TEST(LzFilters, RegionsAreFilteredInPpmdBlocks) {
  std::vector<uint8_t> region = textLikeData(1500, 5);
  std::vector<uint8_t> bytes;
  PpmStreamWriter w(&bytes);
  ASSERT_TRUE(w.startBlock(5, 1));
  w.literals({'a', 'b'});
  w.encoder.encodeSymbol(w.escape);
  w.encoder.encodeSymbol(3);
  for (uint8_t b : frameFilterRecord(deltaRecord(0, 0, uint32_t(region.size()), 1, true))) w.encoder.encodeSymbol(b);
  w.literals(deltaEncode(region, 1));
  w.end();
  std::vector<uint8_t> expected = {'a', 'b'};
  expected.insert(expected.end(), region.begin(), region.end());
  auto out = decodeStream({{bytes, expected.size(), false}});
  EXPECT_TRUE(out[0] == expected);
}

// A record the filter list refuses (a number beyond the known filters) ends
// the file; what came before is written.
TEST(LzFilters, RefusedRecordEndsTheFile) {
  LzScript s;
  s.tables();
  s.literals("before");
  EncodedFilterRecord bad = deltaRecord(3, 0, 10, 1, true);
  s.encoder.filterRecord(bad.flags, bad.bytes);
  s.literals("after");
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), 100, false}});
  EXPECT_EQ(std::string(out[0].begin(), out[0].end()), "before");
}

}  // namespace
