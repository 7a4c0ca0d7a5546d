/*
 * Packs a file greedily. At each position it takes one token, chosen from three sources: a
 * three-byte hash with chains of earlier positions, the four recent distances, and a table of
 * where each byte pair last began. packFile appends the data to the stream's history and then
 * works block by block. For each block it chooses tokens against a counting copy of the encoder,
 * fits code lengths to the counted symbols, sends a table set, and replays the same tokens into
 * the real encoder. A solid file keeps the history, hash tables and encoder state of the files
 * before it.
 */
#include "pack/lz_compressor.h"

#include <algorithm>

namespace {
const int kHashBits = 16;
const size_t kChainSize = size_t(1) << 22;  // the decoder's window
const uint32_t kMaxDistance = 0x400000;
const uint32_t kMaxMatch = 260;

// Multiplies the next three bytes and keeps the top kHashBits bits; the caller must have three
// bytes left at p.
uint32_t hash3(const uint8_t* p) { return ((p[0] << 16 | p[1] << 8 | p[2]) * 2654435761u) >> (32 - kHashBits); }
}  // namespace

LzCompressor::LzCompressor(const LzCompressorOptions& options) : options(options) {}
LzCompressor::~LzCompressor() {}

void LzCompressor::insertHash(size_t position) {
  // Positions within two bytes of the end have no three bytes to hash, so they enter no table, not
  // even the pair table.
  if (position + 3 > history_.size()) return;
  uint32_t h = hash3(&history_[position]);
  // Links the position to the previous one with the same hash; the chain is indexed modulo
  // kChainSize, so its slots are reused once the history grows past that many bytes.
  chain_[position & (kChainSize - 1)] = head_[h];
  head_[h] = int64_t(position);
  uint32_t pair = uint32_t(history_[position]) << 8 | history_[position + 1];
  // The latest start of each two-byte pair, read by the short-match fallback in chooseToken.
  lastPair_[pair] = int64_t(position);
}

uint32_t LzCompressor::matchLength(size_t position, uint32_t distance, uint32_t limit) const {
  // Distance 0 marks an unused recent distance, and a distance beyond position would reach before
  // the history, so both give no match.
  if (distance == 0 || distance > position) return 0;
  const uint8_t* a = &history_[position];
  const uint8_t* b = a - distance;
  // The limit keeps a inside the data; b may overlap a, so distance 1 repeats one byte.
  uint32_t n = 0;
  while (n < limit && a[n] == b[n]) n++;
  return n;
}

LzCompressor::Token LzCompressor::chooseToken(size_t position, size_t end, const LzEncoder& state) {
  // Matches are capped at kMaxMatch and at the bytes left; with fewer than two left only a literal
  // fits.
  uint32_t room = uint32_t(std::min<size_t>(end - position, kMaxMatch));
  Token literal = {0, 0, 1, 0};
  if (room < 2) return literal;

  // Recent distances.
  uint32_t repLength = 0;
  int repIndex = 0;
  for (int i = 0; i < 4; i++) {
    // Old-distance lengths are capped at 257, the top that oldDistance accepts.
    uint32_t n = matchLength(position, state.recentDistances()[i], std::min<uint32_t>(room, 257));
    if (n > repLength) {
      repLength = n;
      repIndex = i;
    }
  }

  // New distances from the hash chain.
  uint32_t bestLength = 0, bestDistance = 0;
  if (room >= 3) {
    int64_t candidate = head_[hash3(&history_[position])];
    for (int depth = 0; depth < options.chainDepth && candidate >= 0; depth++) {
      uint32_t distance = uint32_t(position - size_t(candidate));
      if (distance > kMaxDistance) break;
      // Far distances allow longer matches because the decoder adds to their length; e.g. at
      // distance 0x50000 the cap is min(room, 260).
      uint32_t bonus = distance >= 0x40000 ? 2 : distance >= 0x2000 ? 1 : 0;
      uint32_t n = matchLength(position, distance, std::min(room, 258 + bonus));
      // matchFits drops lengths that are too short for their distance, such as 3 at distance
      // 0x2000.
      if (n > bestLength && LzEncoder::matchFits(n, distance)) {
        bestLength = n;
        bestDistance = distance;
      }
      int64_t next = chain_[size_t(candidate) & (kChainSize - 1)];
      // Links lead to older positions; a link that is not older than the candidate ends the walk.
      if (next >= candidate) break;
      candidate = next;
    }
  }

  // A recent-distance match of two or more wins unless the new match is at least two bytes longer;
  // e.g. a rep of 5 beats a new 6 but loses to a new 7.
  if (repLength >= 2 && repLength + 1 >= bestLength) {
    // The repeat symbol reuses the last match's length and distance, so it needs slot 0 to hold
    // that distance and the last length to fit within what matches here.
    if (repIndex == 0 && state.lastLength() != 0 && state.lastLength() <= repLength &&
        state.lastDistance() == state.recentDistances()[0]) {
      return {3, 0, state.lastLength(), state.lastDistance()};
    }
    return {2, uint8_t(repIndex), repLength, state.recentDistances()[repIndex]};
  }
  // A new distance needs three bytes at least.
  if (bestLength >= 3) return {1, 0, bestLength, bestDistance};

  // The last fallback is a two-byte match at the pair's latest start within 256 bytes; room is at
  // least 2 here, so position + 1 is in the data.
  uint32_t pair = uint32_t(history_[position]) << 8 | history_[position + 1];
  int64_t previous = lastPair_[pair];
  if (previous >= 0 && position - size_t(previous) <= 256) return {4, 0, 2, uint32_t(position - size_t(previous))};
  return literal;
}

void LzCompressor::applyToken(LzEncoder& encoder, const Token& token) {
  switch (token.kind) {
    case 0: break;  // the caller writes the byte
    case 1: encoder.match(token.length, token.distance); break;
    case 2: encoder.oldDistance(token.index, token.length); break;
    case 3: encoder.repeatLast(); break;
    case 4: encoder.shortMatch(token.distance); break;
  }
}

std::vector<uint8_t> LzCompressor::packFile(const std::vector<uint8_t>& data, bool solid) {
  // A non-solid file, or the first call, starts with an empty history and empty tables; a solid
  // file keeps them, so its matches can reach into earlier files.
  if (!solid || head_.empty()) {
    history_.clear();
    head_.assign(size_t(1) << kHashBits, -1);
    chain_.assign(kChainSize, -1);
    lastPair_.assign(65536, -1);
  }
  encoder_.beginFile(solid);
  size_t start = history_.size();
  history_.insert(history_.end(), data.begin(), data.end());
  size_t end = history_.size();

  size_t position = start;
  bool fileStart = true;
  // fileStart makes an empty file still run once, so it gets its table set and end marker.
  while (position < end || fileStart) {
    // Choose a block of tokens against a counting copy of the state.
    LzEncoder counter = encoder_.countingCopy();
    std::vector<Token> tokens;
    std::vector<uint8_t> literals;
    while (position < end && tokens.size() < options.blockTokens) {
      Token token = chooseToken(position, end, counter);
      if (token.kind == 0) {
        counter.literal(history_[position]);
        literals.push_back(history_[position]);
      } else {
        applyToken(counter, token);
      }
      tokens.push_back(token);
      // Every byte a token covers enters the tables before the next choice, so later matches can
      // start inside this copy.
      for (uint32_t i = 0; i < token.length; i++) insertHash(position + i);
      position += token.length;
    }
    bool last = position >= end;
    // Symbol 256 always gets a code: the next block (or the next solid
    // file) may have to switch tables with it.
    counter.writeTableSymbol(0, 256);

    // Fit tables to the block and write it.
    const std::vector<uint64_t>& counts = counter.symbolCounts();
    LzTableLengths tables;
    const int sizes[4] = {kMainSymbols, kDistSymbols, kLowDistSymbols, kRepLenSymbols};
    int offset = 0;
    // Splits the 404 counts into the four tables; a table with no symbols gets all-zero lengths
    // instead of a fitted code.
    for (int t = 0; t < 4; t++) {
      std::vector<uint64_t> part(counts.begin() + offset, counts.begin() + offset + sizes[t]);
      bool any = std::any_of(part.begin(), part.end(), [](uint64_t c) { return c != 0; });
      std::vector<uint8_t> lengths = any ? codeLengthsFor(part, kMaxCodeLength) : std::vector<uint8_t>(part.size(), 0);
      std::copy(lengths.begin(), lengths.end(), tables.lengths.begin() + offset);
      offset += sizes[t];
    }
    LzTableOptions tableOptions;
    // A bare table set is sent only when the encoder holds no tables; otherwise, even at a solid
    // file's start, the current tables code the end-of-block symbol before the new set.
    if (fileStart && !encoder_.haveTables()) {
      tableOptions.delta = solid && options.deltaTables;
      encoder_.tableSet(tables, tableOptions);
    } else {
      tableOptions.delta = options.deltaTables;
      encoder_.endBlockNewTables(tables, tableOptions);
    }
    fileStart = false;
    size_t literal = 0;
    for (const Token& token : tokens) {
      // Replays the tokens into the real encoder in the same order, taking the literal bytes from
      // the side list.
      if (token.kind == 0) encoder_.literal(literals[literal++]);
      else applyToken(encoder_, token);
    }
    if (last) {
      // endMarker 2 makes the next solid file start with new tables; 0 writes no marker.
      if (options.endMarker != 0) encoder_.endFile(options.endMarker == 2);
      break;
    }
  }
  return encoder_.finishFile();
}
