#include "pack/content_probe.h"

#include <algorithm>
#include <cmath>

#include "pack/filter_transforms.h"

namespace {

uint32_t load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

const size_t kSample = 1 << 18;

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

bool looksLikeX86Code(const uint8_t* data, size_t size) {
  if (size >= 0x40 && data[0] == 'M' && data[1] == 'Z') {
    uint32_t pe = load32(data + 0x3C);
    if (pe < size && size - pe >= 6 && data[pe] == 'P' && data[pe + 1] == 'E' && data[pe + 2] == 0 && data[pe + 3] == 0) {
      uint32_t machine = uint32_t(data[pe + 4]) | uint32_t(data[pe + 5]) << 8;
      return machine == 0x14C || machine == 0x8664;
    }
  }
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

double entropyBits(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t counts[256] = {};
  for (size_t i = 0; i < size; i++) counts[data[i]]++;
  double bits = 0;
  for (size_t c : counts)
    if (c != 0) bits -= double(c) * std::log2(double(c) / double(size));
  return bits;
}

int deltaChannelsFor(const uint8_t* data, size_t size) {
  if (size < 4096) return 0;
  size_t n = std::min(size, size_t(1) << 16);
  const uint8_t* sample = data + (size - n) / 2;
  std::vector<uint8_t> plain(sample, sample + n);
  double best = entropyBits(plain.data(), n) * 0.85;
  int bestChannels = 0;
  for (int channels = 1; channels <= 4; channels++) {
    std::vector<uint8_t> delta = deltaEncode(plain, uint32_t(channels));
    double bits = entropyBits(delta.data(), delta.size());
    if (bits < best) {
      best = bits;
      bestChannels = channels;
    }
  }
  return bestChannels;
}
