// The automatic method: PPMd for text at the high levels, but LZ for text
// made of long repeats, where PPMd packs several times larger; whichever is
// chosen, the file unpacks whole, also inside a solid stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/compressor.h"
#include "pack_test_data.h"
#include "packed_stream_rig.h"

namespace {

std::vector<uint8_t> repeated(const std::vector<uint8_t>& block, int times) {
  std::vector<uint8_t> out;
  for (int i = 0; i < times; i++) out.insert(out.end(), block.begin(), block.end());
  return out;
}

std::vector<uint8_t> numberLines(int count) {
  std::string text;
  for (int i = 1; i <= count; i++) text += std::to_string(i) + "\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

PackedFile packAlone(const std::vector<uint8_t>& data, PackMethod method, int level = 5) {
  CompressionSettings settings;
  settings.level = level;
  settings.method = method;
  Compressor compressor(settings);
  return compressor.packFile("file.txt", data);
}

TEST(MethodChoice, AutoTakesTheSmallerMethodForText) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool ppmd;
  };
  const Case cases[] = {
      {"prose", textBytes(300000, 1), true},
      {"a block of prose many times over", repeated(textBytes(40000, 2), 12), false},
      {"numbers, one per line", numberLines(60000), false},
      {"a small file of repeats (not worth a trial)", repeated(textBytes(1000, 3), 10), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PackedFile chosen = packAlone(c.data, PackMethod::kAuto);
    EXPECT_EQ(chosen.ppmd, c.ppmd);
    const PackedFile other = packAlone(c.data, c.ppmd ? PackMethod::kLz : PackMethod::kPpmd);
    if (c.data.size() >= 16 * 1024) EXPECT_LT(chosen.data.size(), other.data.size());
    UnpackRig rig;
    EXPECT_TRUE(rig.unpack(chosen, c.data.size()) == c.data);
  }
}

TEST(MethodChoice, BelowLevelFourTextStaysWithLz) {
  EXPECT_FALSE(packAlone(textBytes(100000, 4), PackMethod::kAuto, 3).ppmd);
  EXPECT_TRUE(packAlone(textBytes(100000, 4), PackMethod::kAuto, 4).ppmd);
}

TEST(MethodChoice, TrialsLeaveASolidStreamIntact) {
  // The trials run apart from the archive's stream: text, repeats and text
  // again continue one stream that unpacks whole.
  CompressionSettings settings;
  settings.level = 5;
  settings.solid = true;
  Compressor compressor(settings);
  UnpackRig rig;
  const std::vector<uint8_t> files[] = {textBytes(50000, 5), repeated(textBytes(40000, 6), 12), numberLines(60000),
                                        textBytes(40000, 7)};
  std::vector<bool> methods;
  for (const std::vector<uint8_t>& data : files) {
    const PackedFile packed = compressor.packFile("file.txt", data);
    methods.push_back(packed.ppmd);
    ASSERT_TRUE(rig.unpack(packed, data.size()) == data);
  }
  EXPECT_EQ(methods, (std::vector<bool>{true, false, false, true}));
}

}  // namespace
