#include "pack/lz_block_splitter.h"

#include <algorithm>

#include "pack/bit_cost.h"

namespace {

// One unit's symbols that occur, with their counts.
struct UnitCounts {
  std::vector<std::pair<uint16_t, uint32_t>> used;
  uint64_t extraBits = 0;
};

int tableOf(int symbol) {
  return symbol < kDistLengthsAt ? 0 : symbol < kLowDistLengthsAt ? 1 : symbol < kRepLenLengthsAt ? 2 : 3;
}

struct FlatToken {
  LzToken token;
  uint32_t pos;
};

}  // namespace

std::vector<LzSegment> splitIntoBlocks(const std::vector<LzSegment>& segments, const uint8_t* data,
                                       const LzSplitSettings& settings) {
  std::vector<LzSegment> blocks;
  if (segments.empty()) return blocks;

  // Tokens with their positions, and the first token of every unit.
  // Reserved whole: grown by doubling, the copies and the fresh pages
  // they touch cost more than the split itself.
  size_t tokenCount = 0;
  for (const LzSegment& segment : segments) tokenCount += segment.tokens.size();
  std::vector<FlatToken> tokens;
  tokens.reserve(tokenCount);
  std::vector<size_t> unitStart;
  const uint32_t span = segments.back().end > segments[0].start ? segments.back().end - segments[0].start : 0;
  unitStart.reserve(span / std::max<uint32_t>(1, settings.unitBytes) + 2);
  uint32_t nextUnit = segments[0].start;
  for (const LzSegment& segment : segments) {
    uint32_t pos = segment.start;
    for (const LzToken& token : segment.tokens) {
      if (pos >= nextUnit) {
        unitStart.push_back(tokens.size());
        nextUnit = pos + settings.unitBytes;
      }
      tokens.push_back({token, pos});
      pos += token.length;
    }
  }
  const size_t units = unitStart.size();
  unitStart.push_back(tokens.size());
  const uint32_t end = segments.back().end;

  auto blockOf = [&](size_t firstUnit, size_t endUnit) {
    LzSegment block;
    size_t from = unitStart[firstUnit], to = unitStart[endUnit];
    block.start = firstUnit == 0 ? segments[0].start : tokens[from].pos;
    block.end = endUnit == units ? end : tokens[to].pos;
    block.tokens.reserve(to - from);
    for (size_t k = from; k < to; k++) {
      block.tokens.push_back(tokens[k].token);
      block.stats.add(tokens[k].token, tokens[k].token.kind == kTokenLiteral ? data[tokens[k].pos] : 0);
    }
    return block;
  };
  if (units <= 1) {
    blocks.push_back(blockOf(0, units));
    return blocks;
  }

  std::vector<UnitCounts> unitCounts(units);
  for (size_t u = 0; u < units; u++) {
    LzSymbolStats stats;
    for (size_t k = unitStart[u]; k < unitStart[u + 1]; k++)
      stats.add(tokens[k].token, tokens[k].token.kind == kTokenLiteral ? data[tokens[k].pos] : 0);
    for (int s = 0; s < kTableSetLengths; s++)
      if (stats.counts[s] != 0) unitCounts[u].used.push_back({uint16_t(s), stats.counts[s]});
    unitCounts[u].extraBits = stats.extraBits;
  }

  // Cheapest cover of units [0, j) by blocks of at most maxUnits units. The
  // blocks ending at j are grown backwards one unit at a time, so each
  // candidate costs only the symbols its new unit uses. A block is priced
  // as if coded with tables of exactly its entropy: close to what fitted
  // Huffman tables give. Costs are in fixed point, so every build cuts the
  // same way.
  const CountLogCost countLog;
  const uint64_t tableCost = uint64_t(settings.tableBits) << kBitCostShift;
  std::vector<uint64_t> best(units + 1, 0);
  std::vector<size_t> from(units + 1, 0);
  std::vector<uint32_t> running(kTableSetLengths, 0);
  for (size_t j = 1; j <= units; j++) {
    bool found = false;
    size_t lowest = j > settings.maxUnits ? j - settings.maxUnits : 0;
    uint32_t total[4] = {0, 0, 0, 0};
    // Sum of c log2 c per table; never more than total log2 total.
    uint64_t sum[4] = {0, 0, 0, 0};
    uint64_t extra = 0;
    for (size_t i = j; i-- > lowest;) {
      for (const auto& used : unitCounts[i].used) {
        int t = tableOf(used.first);
        uint32_t& c = running[used.first];
        sum[t] -= countLog(c);
        c += used.second;
        sum[t] += countLog(c);
        total[t] += used.second;
      }
      extra += unitCounts[i].extraBits << kBitCostShift;
      uint64_t bits = extra;
      for (int t = 0; t < 4; t++) {
        const uint64_t whole = countLog(total[t]);
        bits += whole > sum[t] ? whole - sum[t] : 0;
      }
      const uint64_t cost = best[i] + tableCost + bits;
      if (!found || cost < best[j]) best[j] = cost, from[j] = i, found = true;
    }
    for (size_t i = lowest; i < j; i++)
      for (const auto& used : unitCounts[i].used) running[used.first] = 0;
  }
  std::vector<size_t> cuts;
  for (size_t j = units; j > 0; j = from[j]) cuts.push_back(j);
  cuts.push_back(0);
  std::reverse(cuts.begin(), cuts.end());
  for (size_t c = 0; c + 1 < cuts.size(); c++) blocks.push_back(blockOf(cuts[c], cuts[c + 1]));
  return blocks;
}
