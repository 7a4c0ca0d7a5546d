// Fixed streams made by an independent encoder of the same model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unpack/support/ppmd_stream.h"

namespace {

// The shared folder lies next to the project; a developer's work tree sits
// one level deeper.
const char* const kVectorDirs[] = {VOK_SOURCE_DIR "/../shared/ppmd-vectors/",
                                   VOK_SOURCE_DIR "/../../shared/ppmd-vectors/"};

bool readVector(const std::string& name, std::vector<uint8_t>* packed, std::vector<uint8_t>* expected) {
  for (const char* dir : kVectorDirs) {
    if (readWholeFile(dir + name + ".packed", packed) && readWholeFile(dir + name + ".out", expected)) return true;
  }
  return false;
}

class PpmVectorTest : public testing::TestWithParam<const char*> {};

TEST_P(PpmVectorTest, DecodesExactly) {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> expected;
  if (!readVector(GetParam(), &packed, &expected)) GTEST_SKIP() << "no shared test vectors";
  PpmDecoder decoder;
  BufferByteSource source(packed);
  std::vector<uint8_t> out;
  ASSERT_EQ(decodePpmStream(decoder, source, &out, expected.size() + 1000), kStreamEnded);
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
  // The range decoder has used up the stream exactly.
  EXPECT_EQ(source.position(), packed.size());
  EXPECT_EQ(source.overrun(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SharedVectors, PpmVectorTest,
                         testing::Values("text-o6", "text-o64", "binary-o16-restarts",
                                         "mixed-o8-esc71-matches"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// "abracadabra abracadabra abracadabra\n", order 6, 1 MiB: the exact bytes
// of the carry-less coder, without header or end marker.
TEST(PpmVectorTest, AbracadabraInBothDirections) {
  const std::string text = "abracadabra abracadabra abracadabra\n";
  // Header: order code 5, MaxMB 0.
  const std::vector<uint8_t> packed = {0xA5, 0x00, 0x61, 0x03, 0x7c, 0x12, 0x0c, 0xe5, 0x94,
                                       0xfd, 0xcb, 0x3b, 0xde, 0x5e, 0xcc, 0xfc, 0x00};

  std::vector<uint8_t> written;
  PpmEncoder encoder(&written);
  ASSERT_TRUE(encoder.startBlock(6, 0));
  for (char c : text) encoder.encodeSymbol(static_cast<uint8_t>(c));
  encoder.finishBlock();
  EXPECT_EQ(written, packed);

  BufferByteSource source(packed);
  PpmDecoder decoder;
  int escape = 2;
  ASSERT_TRUE(decoder.startBlock(source, escape));
  std::string decoded;
  for (size_t i = 0; i < text.size(); i++) decoded += static_cast<char>(decoder.decodePpmSymbol());
  EXPECT_EQ(decoded, text);
  EXPECT_EQ(source.position(), packed.size());
}

}  // namespace
