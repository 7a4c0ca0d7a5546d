// PPMd blocks take their bytes straight from the LZ decoder's input buffer:
// the range decoder refills it when it nears the buffer's end, in the
// middle of a symbol, and past the end of the data it gets zeros and ends
// the file without reading outside the buffer.
#include <gtest/gtest.h>

#include "lz_test_support.h"
#include "unpack/support/ppmd_stream.h"

namespace {

// Poorly predictable data, so that the packed stream is long and the
// refills land in every kind of place.
std::vector<uint8_t> packedNoise(std::vector<uint8_t>* data) {
  *data = noiseData(100000, 41);
  std::vector<uint8_t> text = textLikeData(30000, 42);
  data->insert(data->end(), text.begin(), text.end());
  std::vector<uint8_t> bytes;
  PpmStreamWriter writer(&bytes);
  EXPECT_TRUE(writer.startBlock(6, 2));
  writer.literals(*data);
  writer.end();
  return bytes;
}

// Reads of every size shift where the buffer's edge falls in the stream.
TEST(LzPpmInput, RefillsInsideSymbolsChangeNothing) {
  std::vector<uint8_t> data;
  std::vector<uint8_t> packed = packedNoise(&data);
  ASSERT_GT(packed.size(), 3u * 32768);
  for (size_t maxRead : {size_t(16), size_t(4096 + 16), size_t(20000), SIZE_MAX}) {
    DecoderRig rig;
    PackedChannel channel;
    channel.maxRead = maxRead;
    auto out = rig.decode({packed, data.size(), false}, &channel);
    EXPECT_TRUE(out == data) << maxRead;
  }
}

// Cut streams: what was decoded from whole bytes is right, the file ends
// soon after the data does, and the reader never leaves its buffer (the
// sanitizer build checks that).
TEST(LzPpmInput, TruncatedStreamsEnd) {
  std::vector<uint8_t> data;
  std::vector<uint8_t> packed = packedNoise(&data);
  DecoderRig rig;
  for (size_t cut : {size_t(3), size_t(100), size_t(32738), size_t(32768 + 5), packed.size() / 2,
                     packed.size() - 1}) {
    std::vector<uint8_t> part(packed.begin(), packed.begin() + long(cut));
    auto out = rig.decode({part, data.size(), false});
    ASSERT_LE(out.size(), data.size()) << cut;
    size_t good = 0;
    while (good < out.size() && out[good] == data[good]) good++;
    // Each packed byte carries at least a few bits here; a cut ends the
    // output not far from the bytes it held.
    EXPECT_LE(out.size() - good, 1000u) << cut;
    EXPECT_LE(good, cut * 8) << cut;
  }
}

}  // namespace
