// Whole files and solid streams: the greedy compressor's output, the three
// ends of a file, table-set forms, window wrap and the file size.
#include <gtest/gtest.h>

#include "lz_script.h"
#include "lz_test_support.h"
#include "pack/lz_compressor.h"

namespace {

size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return i;
}

void expectSame(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  EXPECT_EQ(firstDifference(got, expected), expected.size()) << what;
}

struct RoundTripCase {
  const char* name;
  std::vector<uint8_t> data;
  LzCompressorOptions options;
};

TEST(LzStream, CompressorRoundTrips) {
  LzCompressorOptions smallBlocks;
  smallBlocks.blockTokens = 500;
  LzCompressorOptions noEnd;
  noEnd.endMarker = 0;
  LzCompressorOptions noDelta;
  noDelta.deltaTables = false;
  noDelta.endMarker = 2;
  std::vector<uint8_t> mixed = textLikeData(200000, 1);
  std::vector<uint8_t> noise = noiseData(50000, 2);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  mixed.insert(mixed.end(), mixed.begin() + 1000, mixed.begin() + 90000);
  const RoundTripCase cases[] = {
      {"empty", {}, {}},
      {"one byte", {42}, {}},
      {"text", textLikeData(300000, 3), {}},
      {"noise", noiseData(40000, 4), {}},
      {"zeros", std::vector<uint8_t>(100000, 0), {}},
      {"mixed, small blocks", mixed, smallBlocks},
      {"mixed, no end marker", mixed, noEnd},
      {"text, whole tables", textLikeData(100000, 5), noDelta},
  };
  for (const auto& c : cases) {
    LzCompressor compressor(c.options);
    std::vector<uint8_t> packed = compressor.packFile(c.data, false);
    auto out = decodeStream({{packed, c.data.size(), false}});
    expectSame(out[0], c.data, c.name);
  }
}

// Files of one solid stream refer to each other's data; the decoder keeps
// its window, tables and distances between them. The end forms: marker
// keeping the tables and marker asking for new ones. (Without a marker the
// decoder runs on past the data, so only a last file may do without.)
TEST(LzStream, SolidRunOverSeveralFiles) {
  for (int endMarker : {1, 2}) {
    LzCompressorOptions options;
    options.endMarker = endMarker;
    LzCompressor compressor(options);
    std::vector<std::vector<uint8_t>> files = {textLikeData(50000, 10), textLikeData(30000, 10),
                                               noiseData(3000, 11), {}, textLikeData(70000, 12)};
    // The second file repeats the first, so its matches reach back into it.
    std::vector<PackedFile> packed;
    for (const auto& f : files) packed.push_back({compressor.packFile(f, true), f.size(), true});
    packed[0].solid = false;
    auto out = decodeStream(packed);
    for (size_t i = 0; i < files.size(); i++) expectSame(out[i], files[i], endMarker == 1 ? "keep" : "new");
    EXPECT_LT(packed[1].packed.size(), 3000u) << "the second file should match the first";
  }
}

// The three end-of-block forms by hand: 1 (new tables, go on), 01 (end,
// next solid file reads tables), 00 (end, next solid file keeps them).
TEST(LzStream, EndOfBlockForms) {
  LzScript s;
  s.tables();
  s.literals("one ");
  LzTableLengths other = LzTableLengths::flat();
  for (int i = 0; i < 256; i++) other.main()[i] = uint8_t(i < 128 ? 8 : 9);
  other.main()[256] = 9;  // 128/256 + 129/512 < 1: an incomplete but usable code
  for (int i = 257; i < 299; i++) other.main()[i] = 10;
  s.encoder.endBlockNewTables(other, LzTableOptions{true, false, false});
  s.literals("two ");
  s.encoder.endFile(false);  // 00
  std::vector<uint8_t> file1 = s.finishFile();
  std::vector<uint8_t> out1 = s.output();

  s.beginFile(true);
  ASSERT_TRUE(s.encoder.haveTables());
  s.literals("three ");  // no table set: the tables carry over
  s.match(4, 10);
  s.encoder.endFile(true);  // 01
  std::vector<uint8_t> file2 = s.finishFile();
  std::vector<uint8_t> out2 = s.output();

  s.beginFile(true);
  ASSERT_FALSE(s.encoder.haveTables());
  s.tables(LzTableLengths::flat(), LzTableOptions{true, true, false});
  s.literals("four");
  s.oldDistance(0, 4);
  s.encoder.endFile(false);
  std::vector<uint8_t> file3 = s.finishFile();
  std::vector<uint8_t> out3 = s.output();

  auto out = decodeStream({{file1, 100, false}, {file2, 100, true}, {file3, 100, true}});
  expectSame(out[0], out1, "file 1");
  expectSame(out[1], out2, "file 2");
  expectSame(out[2], out3, "file 3");
}

// A non-solid file forgets tables, distances and the window position, but
// the window's bytes stay: distance 0 (all recent distances are 0 after the
// reset) copies what lies at the position.
TEST(LzStream, NonSolidFileStartsAfresh) {
  LzScript s;
  s.tables();
  s.literals("abcdefgh");
  s.match(4, 8);
  s.encoder.endFile(false);
  std::vector<uint8_t> file1 = s.finishFile();
  s.beginFile(false);
  s.tables();
  s.literals("xy");
  s.encoder.oldDistance(0, 3);
  s.encoder.endFile(false);
  std::vector<uint8_t> file2 = s.finishFile();
  auto out = decodeStream({{file1, 12, false}, {file2, 5, false}});
  EXPECT_EQ(std::string(out[1].begin(), out[1].end()), "xycde");
  auto alone = decodeStream({{file2, 5, false}});
  EXPECT_EQ(std::string(alone[0].begin(), alone[0].end()), std::string("xy\0\0\0", 5));
}

// More than the 4 MB window: matches reach back across the window end, and
// a copy's source or destination wraps around it.
TEST(LzStream, DataLargerThanTheWindow) {
  std::vector<uint8_t> data = textLikeData(1500000, 20);
  std::vector<uint8_t> noise = noiseData(2400000, 21);
  data.insert(data.end(), noise.begin(), noise.end());
  // Repeats from ~3.9 MB back, landing across the window end.
  data.insert(data.end(), data.begin() + 300000, data.begin() + 1200000);
  LzCompressorOptions quick;
  quick.chainDepth = 2;
  LzCompressor compressor(quick);
  std::vector<uint8_t> packed = compressor.packFile(data, false);
  auto out = decodeStream({{packed, data.size(), false}});
  expectSame(out[0], data, "larger than the window");
}

// A 260-byte match into exactly 260 free bytes must not make the window
// look written: (262,324 + 260 k) reaches 4 MB - 260 for some k.
TEST(LzStream, LongestMatchIntoExactlyTheFreeBytes) {
  LzScript s;
  s.tables();
  for (int i = 0; i < 262324; i++) s.literal(uint8_t(i * 7 + (i >> 10)));
  while (s.history.size() < kWindowSize + 5000) s.match(260, 262144);
  s.encoder.endFile(false);
  auto out = decodeStream({{s.finishFile(), s.history.size(), false}});
  expectSame(out[0], s.history, "260 into 260");
}

// The file size caps unfiltered output; a stream without an end marker
// stops at the first periodic flush past the size instead of reading on.
TEST(LzStream, DestSizeCapsOutput) {
  LzScript s;
  s.tables();
  s.literals("pattern!");
  for (int i = 0; i < 100000; i++) s.match(258, 8);  // 25 MB of output, no end marker
  std::vector<uint8_t> packed = s.finishFile();
  for (uint64_t size : {0ull, 1ull, 1000ull, 4194304ull, 5000000ull}) {
    DecoderRig rig;
    PackedChannel channel;
    auto out = rig.decode({packed, size, false}, &channel);
    ASSERT_EQ(out.size(), size);
    EXPECT_EQ(firstDifference(out, s.history), size);
    EXPECT_LT(channel.readPos, packed.size()) << size;
  }
  // A size beyond the data: everything decoded is written.
  LzScript t;
  t.tables();
  t.literals("short file");
  t.encoder.endFile(false);
  auto out = decodeStream({{t.finishFile(), 1000000, false}});
  EXPECT_EQ(std::string(out[0].begin(), out[0].end()), "short file");
}

}  // namespace
