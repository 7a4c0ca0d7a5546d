#include "pack/content_probe.h"

#include <algorithm>

#include "pack/bit_cost.h"
#include "pack/filter_transforms.h"

namespace {

uint32_t load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

const size_t kSample = 1 << 18;

const uint32_t kMostSections = 96;
// A code section smaller than this has nothing for the call filter.
const uint32_t kSmallestCodeRange = 16;

}  // namespace

bool looksLikeText(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  // Three stretches: start, middle, end.
  size_t part = std::min(size, kSample) / 3 + 1;
  size_t odd = 0, seen = 0;
  const size_t starts[3] = {0, size / 2 > part / 2 ? size / 2 - part / 2 : 0, size > part ? size - part : 0};
  for (size_t start : starts) {
    for (size_t i = start; i < start + part && i < size; i++, seen++) {
      uint8_t b = data[i];
      if (b == 0) return false;
      if (b < 32 && b != '\n' && b != '\r' && b != '\t' && b != '\f' && b != 27 && b != 8) odd++;
      if (b == 127 || b == 0xFF) odd++;
    }
  }
  return odd * 200 < seen;
}

uint32_t peMachine(const uint8_t* data, size_t size) {
  if (size < 0x40 || data[0] != 'M' || data[1] != 'Z') return 0;
  uint32_t pe = load32(data + 0x3C);
  if (pe >= size || size - pe < 6 || load32(data + pe) != 0x00004550) return 0;
  return uint32_t(data[pe + 4]) | uint32_t(data[pe + 5]) << 8;
}

bool looksLikeX86Code(const uint8_t* data, size_t size) {
  const uint32_t machine = peMachine(data, size);
  if (machine != 0) return machine == 0x14C || machine == 0x8664;
  if (size < 4096) return false;
  // Calls to nearby code: the offset's top byte is 0x00 or 0xFF.
  size_t calls = 0;
  size_t end = size - 5;
  for (size_t i = 0; i < end; i++) {
    if (data[i] != 0xE8) continue;
    uint8_t top = data[i + 4];
    if (top == 0 || top == 0xFF) calls++;
  }
  return calls * 400 > size;
}

std::vector<FileRange> peCodeRanges(const uint8_t* data, size_t size) {
  std::vector<FileRange> ranges;
  if (size < 0x40 || data[0] != 'M' || data[1] != 'Z') return ranges;
  const uint64_t pe = load32(data + 0x3C);
  // Signature (4), file header (20), then the optional header.
  if (pe + 24 > size || load32(data + pe) != 0x00004550) return ranges;
  const uint32_t sections = uint32_t(data[pe + 6]) | uint32_t(data[pe + 7]) << 8;
  const uint32_t optionalSize = uint32_t(data[pe + 20]) | uint32_t(data[pe + 21]) << 8;
  const uint64_t table = pe + 24 + optionalSize;
  // Windows loads images of at most 96 sections; more is no image to trust.
  if (sections > kMostSections) return ranges;
  const uint32_t kCode = 0x00000020, kExecute = 0x20000000;
  for (uint32_t i = 0; i < sections; i++) {
    const uint64_t at = table + uint64_t(i) * 40;
    if (at + 40 > size) return std::vector<FileRange>();
    const uint32_t rawSize = load32(data + at + 16), rawOffset = load32(data + at + 20);
    const uint32_t characteristics = load32(data + at + 36);
    if ((characteristics & (kCode | kExecute)) == 0 || rawSize < kSmallestCodeRange) continue;
    ranges.push_back({rawOffset, rawSize});
  }
  std::sort(ranges.begin(), ranges.end(), [](const FileRange& a, const FileRange& b) { return a.offset < b.offset; });
  // Sections that overlap in the file are taken as one range: a byte is
  // filtered once.
  std::vector<FileRange> merged;
  for (const FileRange& range : ranges) {
    if (!merged.empty() && range.offset <= merged.back().offset + merged.back().length) {
      FileRange& last = merged.back();
      last.length = std::max(last.length, range.offset + range.length - last.offset);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

uint64_t entropyCost(const uint8_t* data, size_t size) {
  // Counts are priced up to 2^32 - 1: the first 4 GiB stand for the rest.
  size = std::min<size_t>(size, UINT32_MAX);
  if (size == 0) return 0;
  size_t counts[256] = {};
  for (size_t i = 0; i < size; i++) counts[data[i]]++;
  const CountLogCost countLog;
  uint64_t used = 0;
  for (size_t c : counts) used += countLog(uint32_t(c));
  const uint64_t whole = countLog(uint32_t(size));
  return whole > used ? whole - used : 0;
}

int deltaChannelsFor(const uint8_t* data, size_t size) {
  if (size < 4096) return 0;
  size_t n = std::min(size, size_t(1) << 16);
  const uint8_t* sample = data + (size - n) / 2;
  std::vector<uint8_t> plain(sample, sample + n);
  // A delta form must save at least 15%.
  uint64_t best = entropyCost(plain.data(), n) * 85 / 100;
  int bestChannels = 0;
  for (int channels = 1; channels <= 4; channels++) {
    std::vector<uint8_t> delta = deltaEncode(plain, uint32_t(channels));
    uint64_t bits = entropyCost(delta.data(), delta.size());
    if (bits < best) {
      best = bits;
      bestChannels = channels;
    }
  }
  return bestChannels;
}
