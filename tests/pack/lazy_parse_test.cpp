// The lazy parser's tokens on records that differ only in their number: each
// record is a literal and a copy of the same length at the same distance, which
// the decoder's repeat-last symbol says in one code. Segments are priced by
// the tables of the one before, and that symbol must not drop out of them
// for good once a segment happens not to use it.
#include <gtest/gtest.h>

#include <vector>

#include "pack/lz_parser.h"
#include "pack/match_finder.h"
#include "pack_test_data.h"

namespace {

TEST(LazyParse, NumberedRecordsRepeatTheLastCopy) {
  const uint32_t kRecord = 6;
  std::vector<uint8_t> pattern = noiseBytes(kRecord, 21);
  // A two-byte record number, low byte first: no earlier record starts
  // the same, and the rest of a record is the one before.
  std::vector<uint8_t> data;
  for (int r = 0; r < 60000; r++) {
    pattern[0] = uint8_t(r);
    pattern[1] = uint8_t(r >> 8);
    data.insert(data.end(), pattern.begin(), pattern.end());
  }
  for (int lazy : {0, 1, 2}) {
    LzParseSettings settings;
    settings.depth = 4;
    settings.niceLength = 24;
    settings.lazy = lazy;
    settings.chainReach = 1 << 16;
    MatchFinder finder(MatchFinderKind::kHashChain, settings.chainReach);
    LzParser parser(&finder, settings);
    uint32_t start = finder.append(data.data(), data.size());
    LzDistanceState state;
    LzPrices prices;
    std::vector<LzSegment> segments;
    parser.parse(start, start + uint32_t(data.size()), state, prices, segments);
    ASSERT_GE(segments.size(), 4u);
    // Past the first segment nearly every record repeats the last copy.
    size_t repeats = 0, records = 0;
    for (size_t s = 1; s < segments.size(); s++) {
      for (const LzToken& token : segments[s].tokens) repeats += token.kind == kTokenRepeatLast;
      records += (segments[s].end - segments[s].start) / kRecord;
    }
    EXPECT_GE(repeats, records * 9 / 10) << "lazy " << lazy << ", records " << records << ", repeats " << repeats;
  }
}

}  // namespace
