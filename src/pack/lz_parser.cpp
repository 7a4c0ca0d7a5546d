#include "pack/lz_parser.h"

#include <algorithm>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const uint32_t kInfinite = 0xFFFFFFFF;
// The cost of a position no path reaches yet. Below 2^31, so that costs
// compare as signed numbers four at a time (real costs stay far below).
const uint32_t kUnreached = 0x7FFFFFFF;
// Bits a literal is taken to cost when gains are weighed.
const int32_t kLiteralBits = 8;
const int kMaxMatchesPerPosition = 64;
// A copy at least this long (runs of one byte, padding, a file seen twice)
// enters only its last positions into the hash chains: entering each of its
// bytes costs more than the search it saves, on long runs most of the time.
const uint32_t kLongCopy = 128;
const uint32_t kLongCopyTail = 8;

LzToken literalToken() { return {1, 0, kTokenLiteral, 0}; }

}  // namespace

LzParser::LzParser(MatchFinder* finder, const LzParseSettings& settings) : finder_(finder), settings_(settings) {}

void LzParser::parse(uint32_t start, uint32_t end, LzDistanceState& state, LzPrices& prices,
                     std::vector<LzSegment>& out) {
  if (settings_.optimal) parseOptimal(start, end, state, prices, out);
  else parseLazy(start, end, state, prices, out);
}

LzParser::Choice LzParser::bestAt(uint32_t pos, uint32_t end, const LzDistanceState& state, const LzPrices& prices,
                                  int depth) {
  Choice best = {literalToken(), 0};
  if (end - pos < 2) return best;
  for (int i = 0; i < 4; i++) {
    uint32_t d = state.recent[i];
    if (d == 0 || d > pos) continue;
    uint32_t length = std::min(finder_->matchLength(pos, d, end), kLzMaxRepLength);
    if (length < 2) continue;
    int32_t gain = int32_t(length) * kLiteralBits - int32_t(prices.rep(i, length));
    if (gain > best.gain) best = {{length, d, kTokenRep, uint8_t(i)}, gain};
    if (i == 0 && state.lastLength >= 2 && state.lastLength <= length) {
      int32_t repeatGain = int32_t(state.lastLength) * kLiteralBits - int32_t(prices.repeatLast());
      if (repeatGain > best.gain) best = {{state.lastLength, d, kTokenRepeatLast, 0}, repeatGain};
    }
  }
  if (best.token.length < settings_.niceLength) {
    LzMatch m = finder_->longest(pos, end, depth, settings_.niceLength);
    if (m.length != 0) {
      int32_t gain = int32_t(m.length) * kLiteralBits - int32_t(prices.match(m.length, m.distance));
      if (gain > best.gain) best = {{m.length, m.distance, kTokenMatch, 0}, gain};
    }
  }
  if (best.gain <= 0) {
    uint32_t d = finder_->shortDistance(pos);
    if (d != 0) {
      int32_t gain = 2 * kLiteralBits - int32_t(prices.shortMatch(d));
      if (gain > best.gain) best = {{2, d, kTokenShort, 0}, gain};
    }
  }
  return best;
}

void LzParser::parseLazy(uint32_t start, uint32_t end, LzDistanceState& state, LzPrices& prices,
                         std::vector<LzSegment>& out) {
  const uint8_t* data = finder_->data();
  uint32_t inserted = start;
  auto insertUpTo = [&](uint32_t p) {
    for (; inserted < p; inserted++) finder_->insert(inserted, end);
  };
  uint32_t pos = start;
  // The choice at the position after a literal is often known already.
  Choice known = {literalToken(), 0};
  uint32_t knownAt = kInfinite;
  while (pos < end) {
    LzSegment segment;
    segment.start = pos;
    uint32_t segmentEnd = std::min(end, pos + settings_.segmentBytes);
    while (pos < segmentEnd) {
      insertUpTo(pos);
      Choice current = knownAt == pos ? known : bestAt(pos, end, state, prices, settings_.depth);
      knownAt = kInfinite;
      if (current.token.kind != kTokenLiteral && settings_.lazy > 0 && current.token.length < settings_.niceLength &&
          current.token.length < settings_.lazyLength) {
        // One literal now and a better token after it?
        int depth = current.token.length >= settings_.goodLength ? std::max(1, settings_.depth / 4) : settings_.depth;
        insertUpTo(pos + 1);
        Choice next = bestAt(pos + 1, end, state, prices, depth);
        bool later = next.gain > current.gain;
        if (!later && settings_.lazy > 1 && pos + 2 < end) {
          insertUpTo(pos + 2);
          Choice after = bestAt(pos + 2, end, state, prices, depth);
          later = after.gain > current.gain + kLiteralBits;
        }
        if (later) {
          current = {literalToken(), 0};
          known = next;
          knownAt = pos + 1;
        }
      }
      if (current.token.kind == kTokenLiteral) {
        segment.stats.add(current.token, data[pos]);
      } else {
        segment.stats.add(current.token, 0);
        state.apply(current.token);
      }
      segment.tokens.push_back(current.token);
      pos += current.token.length;
      if (current.token.length >= kLongCopy) inserted = std::max(inserted, pos - kLongCopyTail);
    }
    segment.end = pos;
    prices = LzPrices(fitTables(segment.stats));
    out.push_back(std::move(segment));
  }
  insertUpTo(end);
}

void LzParser::parseOptimal(uint32_t start, uint32_t end, LzDistanceState& state, LzPrices& prices,
                            std::vector<LzSegment>& out) {
  const uint8_t* data = finder_->data();
  uint32_t pos = start;
  uint32_t chunkEnd = std::min(end, pos + settings_.segmentBytes);
  if (pos < end) findMatches(pos, chunkEnd, end, chunk_);
  // The next chunk's first pass is priced by the chunks before it, the
  // nearest counting most (halved per chunk): a block's tables are fitted to
  // several chunks, and prices that follow them more steadily than one
  // chunk's own parse better (Wine DLLs 0.1% smaller).
  LzSymbolStats recent;
  while (pos < end) {
    // The matches of the next chunk are found while this one is priced:
    // pricing reads only the history, which stays as it is during a parse.
    const uint32_t nextEnd = std::min(end, chunkEnd + settings_.segmentBytes);
    std::thread finding;
    if (chunkEnd < end && settings_.findAhead)
      finding = std::thread([this, chunkEnd, nextEnd, end] { findMatches(chunkEnd, nextEnd, end, ahead_); });

    // Re-pricing with a pass's own tables does not always shrink the next
    // pass: the smallest pass is kept.
    LzSegment segment;
    segment.start = pos;
    LzPrices chunkPrices = prices;
    uint64_t bestBits = ~uint64_t(0);
    // A last pass parses greedily, priced by the best tables so far.
    const int passes = std::max(1, settings_.passes);
    const int optimalPasses = passes + std::max(0, settings_.extraPasses);
    uint64_t previousBits = ~uint64_t(0);
    bool settled = false;
    for (int pass = 0; pass <= optimalPasses; pass++) {
      if (pass >= passes && pass < optimalPasses && settled) continue;
      tokens_.clear();
      if (pass < optimalPasses) optimalChunk(pos, chunkEnd, state, chunkPrices, tokens_);
      else greedyChunk(pos, chunkEnd, state, prices, tokens_);
      LzSymbolStats stats;
      uint32_t p = pos;
      for (const LzToken& token : tokens_) {
        stats.add(token, data[p]);
        p += token.length;
      }
      LzTableLengths tables = fitTables(stats);
      uint64_t bits = symbolBits(stats, tables);
      // Nothing is priced by the greedy pass's tables (the next chunk is
      // priced by the chunks before it, below).
      if (pass < optimalPasses) {
        chunkPrices = LzPrices(pricingTables(stats));
        settled = pass > 0 && (bits >= previousBits ||
                               (previousBits - bits) * 1000 < previousBits * settings_.extraPassGain);
        previousBits = bits;
      }
      if (bits < bestBits) {
        bestBits = bits;
        segment.tokens.swap(tokens_);
        segment.stats = stats;
        prices = chunkPrices;
      }
    }
    for (const LzToken& token : segment.tokens) state.apply(token);
    for (uint32_t& count : recent.counts) count /= 2;
    recent.extraBits /= 2;
    recent.merge(segment.stats);
    prices = LzPrices(pricingTables(recent));
    segment.end = chunkEnd;
    out.push_back(std::move(segment));
    if (chunkEnd < end) {
      if (finding.joinable()) finding.join();
      else findMatches(chunkEnd, nextEnd, end, ahead_);
      std::swap(chunk_, ahead_);
    }
    pos = chunkEnd;
    chunkEnd = nextEnd;
  }
}

void LzParser::findMatches(uint32_t pos, uint32_t chunkEnd, uint32_t end, ChunkMatches& out) {
  LzMatch found[kLzMaxMatchLength + 8];  // lengths strictly grow
  uint32_t n = chunkEnd - pos;
  out.start.assign(n + 1, 0);
  out.shortDist.assign(n, 0);
  out.shortFollow.assign(n, 0);
  out.list.clear();
  out.follow.clear();
  out.slot.clear();
  uint32_t skipUntil = pos;
  for (uint32_t p = pos; p < chunkEnd; p++) {
    out.start[p - pos] = uint32_t(out.list.size());
    if (p < skipUntil) {
      finder_->skip(p, end, settings_.depth, settings_.niceLength);
      continue;
    }
    // After a copy of `length` at `distance` from p and one literal: how
    // far the same distance goes on within the chunk, where two bytes fit.
    auto followAfter = [&](uint32_t length, uint32_t distance) -> uint16_t {
      uint32_t literalAt = p + length;
      if (literalAt + 3 > chunkEnd) return 0;
      return uint16_t(
          finder_->matchLength(literalAt + 1, distance, chunkEnd, std::min(kLzMaxRepLength, chunkEnd - literalAt - 1)));
    };
    const uint32_t shortD = finder_->shortDistance(p);
    out.shortDist[p - pos] = uint16_t(shortD);
    if (shortD != 0) out.shortFollow[p - pos] = followAfter(2, shortD);
    int count = finder_->findAll(p, end, settings_.depth, settings_.niceLength, found);
    // The longest matches matter most when there are very many.
    int first = std::max(0, count - kMaxMatchesPerPosition);
    // One at a time: a call to memmove costs more than the few there are.
    for (int m = first; m < count; m++) {
      out.list.push_back(found[m]);
      out.follow.push_back(followAfter(found[m].length, found[m].distance));
      out.slot.push_back(uint8_t(lzDistanceSlot(found[m].distance)));
    }
    if (count > 0 && found[count - 1].length >= settings_.niceLength) skipUntil = p + found[count - 1].length;
  }
  out.start[n] = uint32_t(out.list.size());
}

void LzParser::relaxRun(uint32_t from, uint32_t first, uint32_t last, uint32_t base, const uint32_t* prices,
                        const LzToken& token) {
  // Index k stands for length first + k throughout.
  uint32_t* costs = costs_.data() + from + first;
  const uint32_t count = last + 1 - first;
  uint32_t k = 0;
  auto arrive = [&](uint32_t k) {
    Node& target = nodes_[from + first + k];
    target.from = from;
    target.token = token;
    target.token.length = first + k;
    target.compound = false;
  };
#if defined(__SSE2__)
  // Each length arrives at a position of its own, so four at once settle
  // exactly as one at a time would.
  const __m128i bases = _mm_set1_epi32(int32_t(base));
  for (; k + 4 <= count; k += 4) {
    __m128i totals = _mm_add_epi32(bases, _mm_loadu_si128(reinterpret_cast<const __m128i*>(prices + k)));
    __m128i known = _mm_loadu_si128(reinterpret_cast<const __m128i*>(costs + k));
    __m128i lower = _mm_cmplt_epi32(totals, known);
    int mask = _mm_movemask_ps(_mm_castsi128_ps(lower));
    if (mask == 0) continue;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(costs + k),
                     _mm_or_si128(_mm_and_si128(lower, totals), _mm_andnot_si128(lower, known)));
    for (; mask != 0; mask &= mask - 1) arrive(k + uint32_t(__builtin_ctz(unsigned(mask))));
  }
#endif
  for (; k < count; k++) {
    uint32_t total = base + prices[k];
    if (total < costs[k]) {
      costs[k] = total;
      arrive(k);
    }
  }
}

void LzParser::optimalChunk(uint32_t start, uint32_t end, const LzDistanceState& initial, const LzPrices& prices,
                            std::vector<LzToken>& tokens) {
  const uint8_t* data = finder_->data();
  const uint32_t n = end - start;
  const uint32_t nice = settings_.niceLength;
  costs_.assign(n + 1, kUnreached);
  nodes_.resize(n + 1);
  costs_[0] = 0;
  nodes_[0].state = initial;
  nodes_[0].from = 0;

  uint32_t forcedUntil = 0;  // inside a copy taken whole: nothing to expand
  for (uint32_t i = 0; i < n; i++) {
    if (costs_[i] == kUnreached || i < forcedUntil) continue;
    Node& node = nodes_[i];
    if (i > 0) {
      // Every arrival at i came from a position before it, so the cheapest
      // is settled now, and so is its origin's state.
      node.state = nodes_[node.from].state;
      if (node.compound) node.state.apply(node.lead);
      node.state.apply(node.token);
    }
    const uint32_t cost = costs_[i];
    const LzDistanceState state = node.state;
    const uint32_t pos = start + i;
    const uint32_t room = n - i;

    auto relax = [&](uint32_t length, uint32_t price, const LzToken& token) {
      uint32_t total = cost + price;
      if (total < costs_[i + length]) {
        costs_[i + length] = total;
        Node& target = nodes_[i + length];
        target.from = i;
        target.token = token;
        target.compound = false;
      }
    };
    // After a copy of `length` that `lead` makes, one literal and the same
    // distance again: the cheapest arrival after the copy may have left that
    // distance, and the three are often cheaper together than what arrives
    // at their end.
    auto relaxFollowedBy = [&](uint32_t length, uint32_t follow, uint32_t price, const LzToken& lead) {
      if (follow < 2) return;
      uint32_t total = cost + price + prices.literal(data[pos + length]) + prices.rep(0, follow);
      const uint32_t at = i + length + 1 + follow;
      if (total < costs_[at]) {
        costs_[at] = total;
        Node& target = nodes_[at];
        target.from = i;
        target.compound = true;
        target.lead = lead;
        target.token = {follow, lead.distance, kTokenRep, 0};
      }
    };
    auto relaxFollowed = [&](uint32_t length, uint32_t price, const LzToken& lead) {
      uint32_t literalAt = i + length;
      if (literalAt + 3 > n) return;
      uint32_t follow =
          finder_->matchLength(pos + length + 1, lead.distance, end, std::min(kLzMaxRepLength, n - literalAt - 1));
      relaxFollowedBy(length, follow, price, lead);
    };

    relax(1, prices.literal(data[pos]), literalToken());
    if (room < 2) continue;

    // A repeat or match of the nice length or more is taken whole: the
    // shorter choices inside long copies are rarely worth their time.
    uint32_t longestRep = 0;
    int longestRepIndex = -1;
    uint32_t repLengths[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4; r++) {
      uint32_t d = state.recent[r];
      if (d == 0 || d > pos) continue;
      bool seen = false;
      for (int k = 0; k < r; k++) seen |= state.recent[k] == d;
      if (seen) continue;
      repLengths[r] = finder_->matchLength(pos, d, end);
      if (repLengths[r] > longestRep) longestRep = repLengths[r], longestRepIndex = r;
    }
    if (longestRep >= nice) {
      uint32_t d = state.recent[longestRepIndex];
      relax(longestRep, prices.rep(longestRepIndex, longestRep), {longestRep, d, kTokenRep, uint8_t(longestRepIndex)});
      forcedUntil = i + longestRep;
      if (state.lastLength >= 2 && state.lastLength <= repLengths[0]) {
        relax(state.lastLength, prices.repeatLast(), {state.lastLength, state.recent[0], kTokenRepeatLast, 0});
        forcedUntil = i + std::min(longestRep, state.lastLength);
      }
      continue;
    }
    uint32_t lastMatch = chunk_.start[i + 1];
    if (lastMatch > chunk_.start[i] && std::min(chunk_.list[lastMatch - 1].length, room) >= nice) {
      const LzMatch& match = chunk_.list[lastMatch - 1];
      uint32_t length = std::min(match.length, room);
      relax(length, prices.match(length, match.distance), {length, match.distance, kTokenMatch, 0});
      forcedUntil = i + length;
      continue;
    }
    for (int r = 0; r < 4; r++) {
      uint32_t length = repLengths[r];
      if (length < 2) continue;
      uint32_t d = state.recent[r];
      relaxRun(i, kMinRepLength, length, cost + prices.repSymbol(r), prices.repLengths(), {0, d, kTokenRep, uint8_t(r)});
      relaxFollowed(length, prices.rep(r, length), {length, d, kTokenRep, uint8_t(r)});
      if (r == 0 && state.lastLength >= 2 && state.lastLength <= length)
        relax(state.lastLength, prices.repeatLast(), {state.lastLength, d, kTokenRepeatLast, 0});
    }

    uint32_t shortD = chunk_.shortDist[i];
    if (shortD != 0) {
      relax(2, prices.shortMatch(shortD), {2, shortD, kTokenShort, 0});
      relaxFollowedBy(2, chunk_.shortFollow[i], prices.shortMatch(shortD), {2, shortD, kTokenShort, 0});
    }

    uint32_t previous = 2;
    for (uint32_t m = chunk_.start[i]; m < lastMatch; m++) {
      const LzMatch& match = chunk_.list[m];
      uint32_t length = std::min(match.length, room);
      const uint32_t distancePrice = prices.distanceInSlot(match.distance, chunk_.slot[m]);
      const uint32_t shortest = lzMinMatch(match.distance);
      const uint32_t first = std::max(previous + 1, shortest);
      if (length >= first)
        relaxRun(i, first, length, cost + distancePrice, prices.matchLengths() + (first - shortest),
                 {0, match.distance, kTokenMatch, 0});
      // A match cut short by the chunk's end has no room for a follower.
      if (length == match.length && length >= lzMinMatch(match.distance))
        relaxFollowedBy(length, chunk_.follow[m], distancePrice + prices.matchLength(length, match.distance),
                        {length, match.distance, kTokenMatch, 0});
      previous = std::max(previous, length);
    }
  }

  size_t first = tokens.size();
  for (uint32_t i = n; i > 0; i = nodes_[i].from) {
    tokens.push_back(nodes_[i].token);
    if (nodes_[i].compound) {
      tokens.push_back(literalToken());
      tokens.push_back(nodes_[i].lead);
    }
  }
  std::reverse(tokens.begin() + first, tokens.end());
}

void LzParser::greedyChunk(uint32_t start, uint32_t end, const LzDistanceState& initial, const LzPrices& prices,
                           std::vector<LzToken>& tokens) {
  LzDistanceState state = initial;
  uint32_t i = 0;
  const uint32_t n = end - start;
  while (i < n) {
    const uint32_t pos = start + i;
    const uint32_t room = n - i;
    LzToken best = literalToken();
    int32_t bestGain = 0;
    auto consider = [&](const LzToken& token, uint32_t price) {
      int32_t gain = int32_t(token.length) * kLiteralBits - int32_t(price);
      if (gain > bestGain) bestGain = gain, best = token;
    };
    if (room >= 2) {
      for (int r = 0; r < 4; r++) {
        uint32_t d = state.recent[r];
        if (d == 0 || d > pos) continue;
        uint32_t length = finder_->matchLength(pos, d, end, std::min(kLzMaxRepLength, room));
        if (length < 2) continue;
        consider({length, d, kTokenRep, uint8_t(r)}, prices.rep(r, length));
        if (r == 0 && state.lastLength >= 2 && state.lastLength <= length)
          consider({state.lastLength, d, kTokenRepeatLast, 0}, prices.repeatLast());
      }
      uint32_t lastMatch = chunk_.start[i + 1];
      if (lastMatch > chunk_.start[i]) {
        const LzMatch& match = chunk_.list[lastMatch - 1];
        uint32_t length = std::min(match.length, room);
        if (length >= lzMinMatch(match.distance))
          consider({length, match.distance, kTokenMatch, 0}, prices.match(length, match.distance));
      }
      if (bestGain <= 0 && chunk_.shortDist[i] != 0) consider({2, chunk_.shortDist[i], kTokenShort, 0}, prices.shortMatch(chunk_.shortDist[i]));
    }
    tokens.push_back(best);
    state.apply(best);
    i += best.length;
  }
}
