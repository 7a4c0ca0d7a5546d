// The top LZ level packs no larger than the fastest one: on data that moves
// between a few recent distances (lines of counting numbers) the optimal
// parser once lost those distances and came out half as large again as
// the greedy level 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/compressor.h"
#include "pack_test_data.h"
#include "packed_stream_rig.h"

namespace {

// Decimal numbers from `first` on, `step` apart, one per line, up to
// `bytes` bytes.
std::vector<uint8_t> countingLines(uint32_t first, uint32_t step, size_t bytes) {
  std::vector<uint8_t> data;
  for (uint32_t value = first; data.size() < bytes; value += step) {
    std::string line = std::to_string(value) + "\n";
    data.insert(data.end(), line.begin(), line.end());
  }
  data.resize(bytes);
  return data;
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& block, int times) {
  std::vector<uint8_t> data;
  for (int i = 0; i < times; i++) data.insert(data.end(), block.begin(), block.end());
  return data;
}

size_t packedSize(const std::vector<uint8_t>& data, int level, const std::string& label) {
  CompressionSettings settings;
  settings.level = level;
  settings.method = PackMethod::kLz;
  Compressor compressor(settings);
  PackedFile packed = compressor.packFile("data.txt", data);
  UnpackRig rig;
  std::vector<uint8_t> back = rig.unpack(packed, data.size());
  EXPECT_TRUE(back == data) << label << " level " << level;
  return packed.data.size();
}

TEST(LevelSizes, TopLevelNoLargerThanFastest) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"counting lines", countingLines(1, 1, 350000)},
      {"counting by sevens", countingLines(100000, 7, 350000)},
      {"text block repeated", repeated(textBytes(50000, 3), 8)},
  };
  for (const Case& c : cases) {
    size_t fastest = packedSize(c.data, 1, c.name);
    size_t top = packedSize(c.data, 5, c.name);
    EXPECT_LE(top, fastest + fastest / 50 + 64) << c.name << ": level 1 " << fastest;
  }
}

}  // namespace
