// Puts like files next to each other in a solid stream. The decoder's window
// holds only the last 4 MB, so a file finds its matches in the files just
// before it: of many DLLs, those built from the same sources share much of
// their code, and packing them one after another makes those copies
// reachable. A file is described by a small sample of its content (the
// smallest hashes of its 8-byte strings), and two samples estimate the
// share of strings the files have in common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ContentSketch {
  std::vector<uint64_t> samples;  // ascending, distinct
};

// Bytes of a file worth sketching: the window a file's successor sees.
const size_t kSketchBytes = size_t(4) << 20;

// Samples a sketch keeps: enough to tell how much files share within a
// few per cent (2048 order 60 Wine DLLs 0.2% smaller than 256).
const size_t kSketchSamples = 2048;

ContentSketch sketchContent(const uint8_t* data, size_t size);
// A share as the fraction both / seen, ranked by exact cross products so
// that every build (the i686 one computes in wider registers) chains the
// files the same way.
struct SketchShare {
  uint64_t both = 0, seen = 1;
  double value() const { return double(both) / double(seen); }
  bool operator>(const SketchShare& other) const { return both * other.seen > other.both * seen; }
};
// Estimated share of the 8-byte strings of either file that both have,
// from the smallest `samples` hashes of the two.
SketchShare sketchSimilarity(const ContentSketch& a, const ContentSketch& b, size_t samples = kSketchSamples);
// Reorders `files` (indices into `sketches`): the first stays first, and
// each next one is the remaining file most like the one before it (the
// earlier in `files` on a tie). The search compares every pair: long lists
// compare fewer samples, and lists longer than `kMaxChainedFiles` keep
// their order.
void chainBySimilarity(std::vector<size_t>& files, const std::vector<ContentSketch>& sketches);
const size_t kMaxChainedFiles = 2000;
