#include "pack/solid_order.h"

#include <algorithm>
#include <cstring>

namespace {

// Sample steps the whole chain may take (pairs times samples per pair):
// a fraction of a second.
const uint64_t kChainSteps = 1000000000;
const size_t kFewestSamples = 128;
// Only hashes below this are candidates (one string in 64), so the sort
// works on few of them.
const uint64_t kCandidateBelow = ~uint64_t(0) >> 6;

uint64_t hashString(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  v *= 0x9E3779B97F4A7C15ull;
  return v ^ (v >> 29);
}

}  // namespace

ContentSketch sketchContent(const uint8_t* data, size_t size) {
  ContentSketch sketch;
  size = std::min(size, kSketchBytes);
  for (size_t i = 0; i + 8 <= size; i++) {
    uint64_t h = hashString(data + i);
    if (h < kCandidateBelow) sketch.samples.push_back(h);
  }
  std::sort(sketch.samples.begin(), sketch.samples.end());
  sketch.samples.erase(std::unique(sketch.samples.begin(), sketch.samples.end()), sketch.samples.end());
  if (sketch.samples.size() > kSketchSamples) sketch.samples.resize(kSketchSamples);
  return sketch;
}

SketchShare sketchSimilarity(const ContentSketch& a, const ContentSketch& b, size_t samples) {
  // The smallest `samples` hashes of the union are a random sample of it;
  // the share of them in both sketches estimates the share of the union
  // the files have in common.
  size_t i = 0, j = 0, seen = 0, both = 0;
  while (seen < samples && (i < a.samples.size() || j < b.samples.size())) {
    if (j == b.samples.size() || (i < a.samples.size() && a.samples[i] < b.samples[j])) {
      i++;
    } else if (i == a.samples.size() || b.samples[j] < a.samples[i]) {
      j++;
    } else {
      both++;
      i++;
      j++;
    }
    seen++;
  }
  SketchShare share;
  if (seen != 0) share.both = both, share.seen = seen;
  return share;
}

void chainBySimilarity(std::vector<size_t>& files, const std::vector<ContentSketch>& sketches) {
  if (files.size() < 3 || files.size() > kMaxChainedFiles) return;
  // Pairs are n^2 / 2.
  const uint64_t n = files.size();
  const size_t samples = size_t(std::max<uint64_t>(kFewestSamples, std::min<uint64_t>(kSketchSamples, 2 * kChainSteps / (n * n))));
  for (size_t placed = 1; placed + 1 < files.size(); placed++) {
    const ContentSketch& last = sketches[files[placed - 1]];
    size_t best = placed;
    SketchShare bestShare = sketchSimilarity(last, sketches[files[placed]], samples);
    for (size_t k = placed + 1; k < files.size(); k++) {
      const SketchShare share = sketchSimilarity(last, sketches[files[k]], samples);
      if (share > bestShare) bestShare = share, best = k;
    }
    // Moving the chosen one forward keeps the others in their order.
    std::rotate(files.begin() + placed, files.begin() + best, files.begin() + best + 1);
  }
}
