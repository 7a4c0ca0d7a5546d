// Chooses the tokens of an LZ stream: a greedy or lazy parser over hash
// chains for the fast levels, and an optimal parser over binary trees that
// prices every path by the Huffman code lengths of the block before (then
// re-prices with the tables of its own first result and keeps the smaller
// parse) for the top level.
// Both keep the decoder's distance state, so they use the four recent
// distances, the repeat of the last match and short matches exactly where
// the decoder will find them.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/lz_block_coder.h"
#include "pack/lz_token.h"
#include "pack/match_finder.h"

struct LzParseSettings {
  // Candidates tried per position (chain links or tree nodes).
  int depth = 16;
  // A match this long is taken without looking further.
  uint32_t niceLength = 64;
  // Once a match this long is in hand, a quarter of `depth` is searched
  // for the look-ahead: a better one is rarely found there.
  uint32_t goodLength = 0xFFFFFFFF;
  // Matches of at least this length are taken without looking ahead.
  uint32_t lazyLength = 0xFFFFFFFF;
  // Hash chains are followed only this far back (the match finder is made
  // with it); the newest candidate and the recent distances reach the whole
  // window anyway.
  uint32_t chainReach = kWindowSize;
  // Greedy (0), or look one (1) or two (2) positions ahead before a match.
  int lazy = 1;
  // Optimal parsing over binary trees; `passes` prices per chunk.
  bool optimal = false;
  int passes = 2;
  // Up to `extraPasses` more, each only where the pass before shrank the
  // chunk by at least `extraPassGain` thousandths on the one before it:
  // most chunks have settled by then, the few that have not gain most.
  int extraPasses = 0;
  uint32_t extraPassGain = 10;
  // The optimal parser finds the next chunk's matches on a second thread
  // while it prices the current chunk; the tokens are the same.
  bool findAhead = false;
  // Data per segment: the stretch the optimal parser re-prices with tables
  // of its own (blocks are cut by the splitter, lz_block_splitter.h).
  uint32_t segmentBytes = 1 << 16;
};

// The tokens of a stretch of data with their statistics; the stream writer
// makes blocks of whole segments.
struct LzSegment {
  std::vector<LzToken> tokens;
  LzSymbolStats stats;
  uint32_t start = 0;  // history position of the first token
  uint32_t end = 0;
};

class LzParser {
 public:
  LzParser(MatchFinder* finder, const LzParseSettings& settings);

  // Parses history [start, end) into segments of about `segmentBytes`,
  // starting from and updating the decoder's distance state. `prices` come
  // from the tables of the block before (or the neutral guess); the
  // optimal parser also updates them as it goes.
  void parse(uint32_t start, uint32_t end, LzDistanceState& state, LzPrices& prices, std::vector<LzSegment>& out);

 private:
  struct Choice {
    LzToken token;
    int32_t gain;  // bits saved against literals
  };
  Choice bestAt(uint32_t pos, uint32_t end, const LzDistanceState& state, const LzPrices& prices, int depth);
  void parseLazy(uint32_t start, uint32_t end, LzDistanceState& state, LzPrices& prices, std::vector<LzSegment>& out);
  void parseOptimal(uint32_t start, uint32_t end, LzDistanceState& state, LzPrices& prices,
                    std::vector<LzSegment>& out);
  void optimalChunk(uint32_t start, uint32_t end, const LzDistanceState& state, const LzPrices& prices,
                    std::vector<LzToken>& tokens);
  // A greedy parse over the same matches: the optimal parser keeps only the
  // distances of each position's cheapest arrival, and on data that moves
  // between a few distances (lines of counting numbers, tables) it can lose
  // them for good, where taking every copy keeps them.
  void greedyChunk(uint32_t start, uint32_t end, const LzDistanceState& state, const LzPrices& prices,
                   std::vector<LzToken>& tokens);

  MatchFinder* finder_;
  LzParseSettings settings_;
  // Optimal parser: matches found per position of a chunk, of the one
  // being priced and of the next.
  struct ChunkMatches {
    std::vector<uint32_t> start;  // first match of each position, and the end
    std::vector<LzMatch> list;
    // For each match: how far its distance goes on after the match and one
    // more byte, within the chunk (0 where fewer than two bytes fit). It is
    // the same in every pricing pass, and the bytes are still cached here.
    std::vector<uint16_t> follow;
    std::vector<uint8_t> slot;  // each match's distance slot
    std::vector<uint16_t> shortDist;
    std::vector<uint16_t> shortFollow;  // as `follow`, after the short match
  };
  void findMatches(uint32_t pos, uint32_t chunkEnd, uint32_t end, ChunkMatches& out);
  ChunkMatches chunk_, ahead_;
  // The cheapest arrival at each position of a chunk. The costs are kept
  // apart: most relaxations only compare one, and a dense array of them
  // stays in the cache.
  struct Node {
    uint32_t from;
    LzToken token;
    // A copy, one literal and the copy's distance again arrive together:
    // `lead` is the first copy, `token` the repeat after the literal.
    bool compound;
    LzToken lead;
    // The decoder's distances after the arrival, worked out when the
    // position is expanded (its arrival is final then).
    LzDistanceState state;
  };
  // Offers arrivals at from + first .. from + last by copies of those
  // lengths, the one of length first + k at `base` plus prices[k]; `token`
  // gives the copy's kind and distance.
  void relaxRun(uint32_t from, uint32_t first, uint32_t last, uint32_t base, const uint32_t* prices,
                const LzToken& token);
  std::vector<uint32_t> costs_;
  std::vector<Node> nodes_;
  std::vector<LzToken> tokens_;  // the pass being made
};
