// The hash-chain search of the fast levels: the chain is followed only
// within its reach, while the newest candidate counts at any distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pack/match_finder.h"
#include "pack_test_data.h"

namespace {

struct ReachCase {
  const char* name;
  uint32_t nearDistance;  // 0: no near copy of the prefix
  uint32_t reach;
  uint32_t length;        // the match found
  uint32_t distance;
};

TEST(MatchFinderChains, ReachLimitsTheChainButNotTheNewestCandidate) {
  // A 64-byte pattern 200000 bytes back; optionally its first 8 bytes again
  // 1000 bytes back (the newest candidate of the same hash).
  const uint32_t kFar = 200000, kAt = 300000;
  const ReachCase cases[] = {
      {"only far copy, short reach", 0, 1 << 16, 64, kFar},
      {"near prefix, whole window", 1000, kWindowSize, 64, kFar},
      {"near prefix, short reach", 1000, 1 << 16, 8, 1000},
  };
  for (const ReachCase& c : cases) {
    std::vector<uint8_t> data = noiseBytes(kAt + 1000, 3);
    std::vector<uint8_t> pattern = noiseBytes(64, 4);
    std::copy(pattern.begin(), pattern.end(), data.begin() + (kAt - kFar));
    std::copy(pattern.begin(), pattern.end(), data.begin() + kAt);
    if (c.nearDistance != 0) {
      std::copy(pattern.begin(), pattern.begin() + 8, data.begin() + (kAt - c.nearDistance));
      data[kAt - c.nearDistance + 8] = uint8_t(pattern[8] ^ 0xFF);
    }
    MatchFinder finder(MatchFinderKind::kHashChain, c.reach);
    uint32_t start = finder.append(data.data(), data.size());
    uint32_t end = start + uint32_t(data.size());
    for (uint32_t p = start; p < start + kAt; p++) finder.insert(p, end);
    LzMatch m = finder.longest(start + kAt, end, 8, 258);
    EXPECT_EQ(m.length, c.length) << c.name;
    EXPECT_EQ(m.distance, c.distance) << c.name;
  }
}

// The last byte of the data has no pair to look up: asking for its short
// distance must not read past the history (the sanitizers see it).
TEST(MatchFinderShortDistance, NeedsTwoBytes) {
  const std::vector<uint8_t> data = {'a', 'b', 'a', 'b', 'a'};
  for (MatchFinderKind kind : {MatchFinderKind::kHashChain, MatchFinderKind::kBinaryTree}) {
    MatchFinder finder(kind);
    const uint32_t start = finder.append(data.data(), data.size());
    const uint32_t end = start + uint32_t(data.size());
    // Each position is asked before it is entered, as the parsers do.
    for (uint32_t p = start; p < end - 1; p++) {
      if (p == start + 2) EXPECT_EQ(finder.shortDistance(p), 2u);
      finder.enter(p, end);
    }
    EXPECT_EQ(finder.shortDistance(end - 1), 0u);
  }
}

}  // namespace
