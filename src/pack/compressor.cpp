#include "pack/compressor.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "pack/content_probe.h"
#include "pack/pack_stream.h"

namespace {

// Dictionary bits of the file header (bits 5 to 7): the decoder always
// uses its 4 MB window, and the header says so.
const uint16_t kDictionary4M = 0x0080;

int clampLevel(int level) { return std::max(0, std::min(level, 5)); }

// Levels 1 to 3 are at least as fast as deflate: short hash chains
// followed only 64 KB back (far links and far bytes are cache misses; the
// newest candidate and the recent distances still reach the whole window),
// greedy or one step of lazy matching, cut short once a match is long. On
// text, level 3 packs about twice as fast as with eight candidates over the
// whole window and 6% larger, still a fifth smaller than deflate. Level 4
// searches longer; level 5 parses optimally over binary trees (about 1-2
// MB/s).
void levelSettings(int level, MatchFinderKind& finder, LzParseSettings& parse) {
  finder = MatchFinderKind::kHashChain;
  if (level <= 3) parse.chainReach = 1 << 16;
  switch (level) {
    case 1: parse.depth = 2; parse.niceLength = 16; parse.lazy = 0; break;
    case 2: parse.depth = 3; parse.niceLength = 16; parse.lazy = 1; parse.goodLength = 4; parse.lazyLength = 8; break;
    case 3: parse.depth = 4; parse.niceLength = 24; parse.lazy = 1; parse.goodLength = 4; parse.lazyLength = 8; break;
    case 4: parse.depth = 32; parse.niceLength = 128; parse.lazy = 2; break;
    default:
      finder = MatchFinderKind::kBinaryTree;
      parse.depth = 48;
      parse.niceLength = 224;
      parse.optimal = true;
      parse.passes = 2;
      // A third pass where the second still gained 1%: 60 Wine DLLs 0.12%
      // smaller for about 3% more time (a third pass everywhere: 0.1%
      // smaller for a quarter more).
      parse.extraPasses = 1;
      parse.extraPassGain = 10;
      // Tables fitted to 16 KB stretches follow x86 code closely: on Wine
      // DLLs 0.75% smaller than 64 KB (the block splitter merges the
      // stretches one table set serves), and half the tree depth loses
      // nothing there. Matches are taken whole from 224 bytes on (from 192:
      // 0.04% larger on 60 Wine DLLs, 0.15% on 10; from 128: 0.24% larger
      // still; from 258 the parse loses more than it gains).
      parse.segmentBytes = 1 << 14;
      break;
  }
}

// PPMd orders and model memory by level. Measured on text (man pages,
// documentation, headers): order 16 with 128 MB packs about 7% smaller than
// order 10 and 20% smaller than order 6; higher orders gain little more and
// unpack slower. The installer allocates the same memory to unpack.
void ppmdSettings(const CompressionSettings& settings, int& order, int& memoryMB) {
  static const int kOrder[6] = {6, 6, 6, 8, 12, 16};
  static const int kMemory[6] = {16, 16, 16, 32, 64, 128};
  int level = clampLevel(settings.level);
  order = settings.ppmdOrder != 0 ? std::max(2, std::min(settings.ppmdOrder, 64)) : kOrder[level];
  // Orders above 16 exist in steps of three (19, 22, .. 64).
  if (order > 16) order = 16 + (order - 16) / 3 * 3;
  memoryMB = settings.ppmdMemoryMB != 0 ? std::max(1, std::min(settings.ppmdMemoryMB, 256)) : kMemory[level];
}

// Auto picks PPMd for text from this level on; below it LZ keeps packing
// (and unpacking) fast.
const int kAutoPpmdLevel = 4;

// PPMd predicts from the last few bytes and gains little from a long copy of
// something seen far back, which LZ codes in a few bits: on text made of long
// repeats (a block many times over, logs of one line, number sequences) it
// packs several times larger. Where a quick LZ pass leaves less than this
// share of a text file, both methods are tried on the file alone.
const size_t kRepeatsShareDivisor = 8;
// Below this a file is too small for the difference to matter.
const size_t kSmallestRepeatsCheck = 16 * 1024;

std::string extensionOf(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

Compressor::Compressor(const CompressionSettings& settings) : settings_(settings) {
  settings_.level = clampLevel(settings_.level);
}

PackStream& Compressor::stream() {
  // Made on first use: a compressor that only plans for a segmented stream
  // holds no match finder of its own.
  if (!stream_) stream_ = makeStream(settings_.secondThread);
  return *stream_;
}

std::unique_ptr<PackStream> Compressor::makeStream(bool findAhead) const {
  if (settings_.level == 0) throw std::logic_error("stored files have no packed stream");
  MatchFinderKind finder;
  LzParseSettings parse;
  levelSettings(settings_.level, finder, parse);
  parse.findAhead = findAhead;
  return std::unique_ptr<PackStream>(new PackStream(finder, parse));
}

size_t Compressor::streamMemoryBytes() const {
  const size_t mib = size_t(1) << 20;
  MatchFinderKind finder;
  LzParseSettings parse;
  levelSettings(settings_.level, finder, parse);
  // Binary trees: two links per window position and the hash heads; hash
  // chains: the heads and a ring of links twice the chains' reach.
  size_t bytes = finder == MatchFinderKind::kBinaryTree ? 36 * mib : 4 * mib + 8 * size_t(parse.chainReach);
  bytes += 3 * size_t(kWindowSize);
  const bool ppmd = settings_.method == PackMethod::kPpmd ||
                    (settings_.method == PackMethod::kAuto && settings_.level >= kAutoPpmdLevel);
  if (ppmd) {
    int order, memoryMB;
    ppmdSettings(settings_, order, memoryMB);
    bytes += size_t(memoryMB) * mib;
  }
  return bytes;
}

PackedFile Compressor::headerFor(const FilePlan& plan, bool solid) const {
  PackedFile header;
  describe(plan, solid, header);
  return header;
}

Compressor::~Compressor() {}

uint16_t Compressor::mainFlags() const { return settings_.solid && settings_.level > 0 ? kPackMainSolid : 0; }

FilePlan Compressor::planFor(const uint8_t* data, size_t size) {
  FilePlan plan;
  const bool text = looksLikeText(data, size);
  plan.ppmd = settings_.method == PackMethod::kPpmd ||
              (settings_.method == PackMethod::kAuto && text && settings_.level >= kAutoPpmdLevel);
  ppmdSettings(settings_, plan.ppmdOrder, plan.ppmdMemoryMB);
  if (plan.ppmd && settings_.method == PackMethod::kAuto && lzPacksRepeatsSmaller(data, size, plan)) plan.ppmd = false;
  switch (settings_.filters) {
    case PackFilters::kNone: break;
    case PackFilters::kX86: plan.filter = StreamFilter::kX86; break;
    case PackFilters::kDelta:
      plan.filter = StreamFilter::kDelta;
      plan.deltaChannels = std::max(1, deltaChannelsFor(data, size));
      break;
    case PackFilters::kAuto:
      if (text) break;
      if (looksLikeX86Code(data, size)) {
        plan.filter = StreamFilter::kX86;
      } else if (int channels = deltaChannelsFor(data, size)) {
        plan.filter = StreamFilter::kDelta;
        plan.deltaChannels = channels;
      }
      break;
  }
  // In a program image the call filter takes the code sections only: the
  // debug information and data around them (most of a DLL built with it)
  // are full of E8 bytes before small numbers, which it would garble (20
  // Wine DLLs pack 0.4% smaller).
  if (plan.filter == StreamFilter::kX86) {
    plan.codeRanges = peCodeRanges(data, size);
    plan.x64Operands = !plan.codeRanges.empty() && peMachine(data, size) == 0x8664;
  }
  return plan;
}

void Compressor::describe(const FilePlan& plan, bool solid, PackedFile& result) const {
  result.method = uint8_t(kPackMethodStored + settings_.level);
  result.flags = uint16_t(kDictionary4M | (solid ? kPackFileSolid : 0));
  result.ppmd = plan.ppmd;
  result.filter = plan.filter == StreamFilter::kX86 ? "x86" : plan.filter == StreamFilter::kX86Jumps ? "x86+jumps"
                  : plan.filter == StreamFilter::kDelta ? "delta" : "";
}

PackedFile Compressor::packFile(const std::string& name, const std::vector<uint8_t>& data) {
  PackedFile result;
  if (settings_.level == 0 || data.empty()) {
    result.data = data;
    return result;
  }
  (void)name;
  const FilePlan plan = planFor(data.data(), data.size());
  const bool solid = settings_.solid && streamStarted_;
  result.data = stream().packFile(data, solid, plan);
  streamStarted_ = true;
  describe(plan, solid, result);
  if (!settings_.solid && result.data.size() >= data.size()) {
    // Incompressible: stored costs nothing to unpack and no more space.
    PackedFile stored;
    stored.data = data;
    return stored;
  }
  return result;
}

bool Compressor::lzPacksRepeatsSmaller(const uint8_t* bytes, size_t size, const FilePlan& ppmdPlan) {
  if (size < kSmallestRepeatsCheck) return false;
  // A file packed in pieces is judged by its first.
  const std::vector<uint8_t> data(bytes, bytes + std::min(size, kPackPieceBytes));
  if (!probe_) {
    MatchFinderKind finder;
    LzParseSettings parse;
    levelSettings(1, finder, parse);
    probe_.reset(new PackStream(finder, parse));
  }
  FilePlan lzPlan = ppmdPlan;
  lzPlan.ppmd = false;
  const size_t lzSize = probe_->packFile(data, false, lzPlan).size();
  if (lzSize >= data.size() / kRepeatsShareDivisor) return false;
  return lzSize < probe_->packFile(data, false, ppmdPlan).size();
}

std::vector<size_t> Compressor::solidOrder(const std::vector<std::string>& names) {
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::vector<std::string> extensions(names.size());
  for (size_t i = 0; i < names.size(); i++) extensions[i] = extensionOf(names[i]);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (extensions[a] != extensions[b]) return extensions[a] < extensions[b];
    return names[a] < names[b];
  });
  return order;
}

std::vector<size_t> Compressor::solidOrder(const std::vector<std::string>& names,
                                           const std::function<ContentSketch(size_t)>& sketchOf) {
  std::vector<size_t> order = solidOrder(names);
  for (size_t first = 0; first < order.size();) {
    size_t end = first + 1;
    while (end < order.size() && extensionOf(names[order[end]]) == extensionOf(names[order[first]])) end++;
    std::vector<size_t> group(order.begin() + first, order.begin() + end);
    if (group.size() < 3 || group.size() > kMaxChainedFiles) {
      first = end;
      continue;
    }
    std::vector<ContentSketch> sketches(names.size());
    for (size_t index : group) sketches[index] = sketchOf(index);
    chainBySimilarity(group, sketches);
    std::copy(group.begin(), group.end(), order.begin() + first);
    first = end;
  }
  return order;
}
