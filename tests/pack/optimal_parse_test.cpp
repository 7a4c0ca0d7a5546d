// The optimal parser's tokens: every copy repeats the data at its distance
// and every recent-distance symbol names the distance the decoder holds
// there; and a copy broken by one differing byte goes on at the same
// distance through the recent-distance symbol instead of a new distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/lz_parser.h"
#include "pack/match_finder.h"
#include "pack_test_data.h"

namespace {

std::vector<LzToken> parseOptimally(const std::vector<uint8_t>& data, MatchFinder& finder, uint32_t& start) {
  LzParseSettings settings;
  settings.optimal = true;
  settings.depth = 64;
  settings.niceLength = 128;
  LzParser parser(&finder, settings);
  start = finder.append(data.data(), data.size());
  LzDistanceState state;
  LzPrices prices;
  std::vector<LzSegment> segments;
  parser.parse(start, start + uint32_t(data.size()), state, prices, segments);
  std::vector<LzToken> tokens;
  for (const LzSegment& s : segments) tokens.insert(tokens.end(), s.tokens.begin(), s.tokens.end());
  return tokens;
}

// Replays the tokens as the decoder would and reports the first one that
// does not reproduce the data.
void expectTokensRebuild(const std::vector<uint8_t>& data, const std::vector<LzToken>& tokens,
                         const std::string& label) {
  LzDistanceState state;
  std::vector<uint8_t> out;
  for (size_t t = 0; t < tokens.size(); t++) {
    const LzToken& token = tokens[t];
    std::string where = label + " token " + std::to_string(t);
    switch (token.kind) {
      case kTokenLiteral: ASSERT_EQ(token.length, 1u) << where; break;
      case kTokenMatch:
        ASSERT_GE(token.length, lzMinMatch(token.distance)) << where;
        ASSERT_LE(token.length, lzMaxMatch(token.distance)) << where;
        break;
      case kTokenShort:
        ASSERT_EQ(token.length, 2u) << where;
        ASSERT_LE(token.distance, 256u) << where;
        break;
      case kTokenRep:
        ASSERT_LT(token.rep, 4) << where;
        ASSERT_EQ(state.recent[token.rep], token.distance) << where;
        ASSERT_GE(token.length, 2u) << where;
        ASSERT_LE(token.length, kLzMaxRepLength) << where;
        break;
      case kTokenRepeatLast:
        ASSERT_EQ(state.recent[0], token.distance) << where;
        ASSERT_EQ(state.lastLength, token.length) << where;
        break;
    }
    if (token.kind == kTokenLiteral) {
      ASSERT_LT(out.size(), data.size()) << where;
      out.push_back(data[out.size()]);
    } else {
      ASSERT_GE(token.distance, 1u) << where;
      ASSERT_LE(token.distance, out.size()) << where;
      for (uint32_t i = 0; i < token.length; i++) out.push_back(out[out.size() - token.distance]);
      ASSERT_LE(out.size(), data.size()) << where;
      ASSERT_TRUE(std::equal(out.end() - token.length, out.end(), data.begin() + (out.size() - token.length)))
          << where;
    }
    state.apply(token);
  }
  EXPECT_EQ(out.size(), data.size()) << label;
}

// Records of a fixed pattern with one byte that counts up: each record is
// the one before at the record's distance, but for that byte.
std::vector<uint8_t> countedRecords(uint32_t recordBytes, uint32_t counterAt, int records) {
  std::vector<uint8_t> pattern = noiseBytes(recordBytes, 7);
  std::vector<uint8_t> data = noiseBytes(300, 8);
  for (int r = 0; r < records; r++) {
    pattern[counterAt] = uint8_t(r * 37 + 11);
    data.insert(data.end(), pattern.begin(), pattern.end());
  }
  return data;
}

TEST(OptimalParse, TokensRebuildEveryKindOfData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"text", textBytes(150000, 11)},
      {"code", codeBytes(150000, 12)},
      {"noise", noiseBytes(20000, 13)},
      {"runs", std::vector<uint8_t>(70000, 'z')},
      {"counted records, short", countedRecords(6, 3, 5000)},
      {"counted records, long", countedRecords(40, 17, 3000)},
  };
  for (const Case& c : cases) {
    MatchFinder finder(MatchFinderKind::kBinaryTree);
    uint32_t start;
    std::vector<LzToken> tokens = parseOptimally(c.data, finder, start);
    expectTokensRebuild(c.data, tokens, c.name);
  }
}

TEST(OptimalParse, OneDifferingByteKeepsTheDistance) {
  // Past the first records, each record costs one literal for the counter
  // and recent-distance copies around it: no new distance is needed.
  for (uint32_t recordBytes : {6u, 40u}) {
    std::vector<uint8_t> data = countedRecords(recordBytes, recordBytes / 2, 2000);
    MatchFinder finder(MatchFinderKind::kBinaryTree);
    uint32_t start;
    std::vector<LzToken> tokens = parseOptimally(data, finder, start);
    expectTokensRebuild(data, tokens, "records of " + std::to_string(recordBytes));
    size_t newDistances = 0, literals = 0, pos = 0;
    for (const LzToken& token : tokens) {
      if (pos >= 300 + 10 * recordBytes) {
        if (token.kind == kTokenMatch || token.kind == kTokenShort) newDistances++;
        if (token.kind == kTokenLiteral) literals++;
      }
      pos += token.length;
    }
    EXPECT_LE(newDistances, 4u) << recordBytes;
    EXPECT_LE(literals, 2000u) << recordBytes;
  }
}

TEST(OptimalParse, PricingTablesGiveEverySymbolACode) {
  // A chunk of literals only: the tables for pricing the next parse still
  // code every copy (none would otherwise get a price it can trust), and the
  // symbols in use stay shorter than the ones never seen.
  LzSymbolStats stats;
  for (int i = 0; i < 5000; i++) stats.add({1, 0, kTokenLiteral, 0}, uint8_t(i % 7));
  LzTableLengths tables = pricingTables(stats);
  for (int i = 0; i < kTableSetLengths; i++) {
    EXPECT_GE(tables.lengths[i], 1) << i;
    EXPECT_LE(tables.lengths[i], 15) << i;
  }
  for (int used = 0; used < 7; used++) EXPECT_LT(tables.lengths[used], tables.lengths[200]) << used;
}

}  // namespace
