// The solid order by content: sketches estimate how much two files share,
// like files follow each other within one extension, and the order does
// not depend on anything but the names and contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/compressor.h"
#include "pack/solid_order.h"
#include "pack_test_data.h"

namespace {

// `size` bytes of which the first `sharedBytes` come from `shared`, the
// rest from noise of its own seed.
std::vector<uint8_t> sharing(const std::vector<uint8_t>& shared, size_t sharedBytes, size_t size, uint32_t seed) {
  std::vector<uint8_t> data = noiseBytes(size, seed);
  std::copy(shared.begin(), shared.begin() + sharedBytes, data.begin());
  return data;
}

TEST(SolidOrder, SketchesEstimateTheSharedShare) {
  const std::vector<uint8_t> common = noiseBytes(200000, 7);
  struct Case {
    const char* label;
    size_t sharedBytes;  // of 200,000 in each file
    double low, high;
  };
  // Sharing s of n bytes each: the union holds 2n - s strings, s in both.
  const Case cases[] = {
      {"identical", 200000, 0.99, 1.0},
      {"half shared", 100000, 0.23, 0.43},
      {"nothing shared", 0, 0.0, 0.03},
  };
  for (const Case& c : cases) {
    ContentSketch a = sketchContent(common.data(), common.size());
    std::vector<uint8_t> other = sharing(common, c.sharedBytes, 200000, 8);
    ContentSketch b = sketchContent(other.data(), other.size());
    double s = sketchSimilarity(a, b).value();
    EXPECT_GE(s, c.low) << c.label;
    EXPECT_LE(s, c.high) << c.label;
    EXPECT_EQ(s, sketchSimilarity(b, a).value()) << c.label;
  }
  ContentSketch empty;
  EXPECT_EQ(sketchSimilarity(empty, empty).value(), 0.0);
}

TEST(SolidOrder, LikeFilesFollowEachOtherWithinAnExtension) {
  const std::vector<uint8_t> a = noiseBytes(60000, 1), b = noiseBytes(60000, 2);
  const std::vector<std::string> names = {"a.dll", "b.dll", "notes.txt", "a2.dll", "c.dll", "b2.dll"};
  std::vector<std::vector<uint8_t>> contents = {
      a, b, textBytes(30000, 3), sharing(a, 50000, 60000, 4), noiseBytes(60000, 5), sharing(b, 50000, 60000, 6),
  };
  std::vector<int> asked(contents.size(), 0);
  auto sketchOf = [&](size_t i) {
    asked[i]++;
    return sketchContent(contents[i].data(), contents[i].size());
  };

  // By name: a, a2, b, b2, c, then the text. By content a2 follows a, b2
  // follows b, and c (like nothing) keeps its place after them.
  std::vector<size_t> byName = Compressor::solidOrder(names);
  EXPECT_EQ(byName, (std::vector<size_t>{0, 3, 1, 5, 4, 2}));
  std::vector<size_t> byContent = Compressor::solidOrder(names, sketchOf);
  EXPECT_EQ(byContent, (std::vector<size_t>{0, 3, 1, 5, 4, 2}));
  // Only files of groups that get chained are sketched: the text file is
  // alone in its group.
  EXPECT_EQ(asked, (std::vector<int>{1, 1, 0, 1, 1, 1}));

  // The same files under other names: the chain still pairs them.
  const std::vector<std::string> shuffled = {"p.dll", "q.dll", "notes.txt", "r.dll", "m.dll", "z.dll"};
  std::vector<size_t> order = Compressor::solidOrder(shuffled, sketchOf);
  // By name m (c), p (a), q (b), r (a2), z (b2): c starts, then the most
  // like c of the rest (none: the first by name, a), then a2, then b, b2.
  EXPECT_EQ(order, (std::vector<size_t>{4, 0, 3, 1, 5, 2}));
}

}  // namespace
