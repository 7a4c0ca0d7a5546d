// A stream packed in segments on worker threads: the same bytes for every
// thread count, and every file unpacks whole with one decoder kept across
// the stream, where segments cut files, start inside PPMd or filtered data,
// and reach back into the window before them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/segmented_stream.h"
#include "pack_test_data.h"
#include "packed_stream_rig.h"

namespace {

struct PackedStream {
  std::vector<PackedFile> files;  // header values and the whole data area
  std::vector<bool> ended;
};

// Packs the files as one stream, fed in pieces of `feedBytes`; the output
// is collected per file.
PackedStream packSegmented(const CompressionSettings& settings, const std::vector<std::vector<uint8_t>>& files,
                           int threads, size_t segmentBytes, size_t feedBytes) {
  Compressor compressor(settings);
  PackedStream result;
  uint64_t total = 0;
  for (const std::vector<uint8_t>& file : files) total += file.size();
  SegmentedStream stream(compressor, threads, total,
                         [&](size_t file, const std::vector<uint8_t>& bytes, bool fileEnds) {
                           EXPECT_LT(file, result.files.size());
                           EXPECT_FALSE(result.ended[file]) << "bytes after the file's end";
                           result.files[file].data.insert(result.files[file].data.end(), bytes.begin(), bytes.end());
                           result.ended[file] = fileEnds;
                           return true;
                         },
                         segmentBytes);
  for (const std::vector<uint8_t>& file : files) {
    const size_t sample = std::min(file.size(), kPackPieceBytes);
    result.files.push_back(stream.beginFile(file.data(), sample));
    result.ended.push_back(false);
    for (size_t offset = 0; offset < file.size(); offset += feedBytes)
      EXPECT_TRUE(stream.add(file.data() + offset, std::min(feedBytes, file.size() - offset)));
    EXPECT_TRUE(stream.endFile());
  }
  EXPECT_TRUE(stream.finish());
  return result;
}

// Unpacks the stream's files in order with one decoder.
void expectUnpacks(const PackedStream& packed, const std::vector<std::vector<uint8_t>>& files,
                   const std::string& label) {
  UnpackRig rig;
  ASSERT_EQ(packed.files.size(), files.size()) << label;
  for (size_t i = 0; i < files.size(); i++) {
    ASSERT_TRUE(packed.ended[i]) << label << " file " << i;
    std::vector<uint8_t> back = rig.unpack(packed.files[i], files[i].size());
    ASSERT_EQ(back.size(), files[i].size()) << label << " file " << i;
    ASSERT_TRUE(back == files[i]) << label << " file " << i;
  }
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& bytes, int times) {
  std::vector<uint8_t> out;
  for (int i = 0; i < times; i++) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace

// Files of every kind one after another, segments far smaller than the
// files: cuts inside LZ, PPMd and filtered data, at and across file
// boundaries; x86 code comes back after delta data, so a later segment must
// know the filter numbers defined before it.
TEST(SegmentedStream, EveryThreadCountPacksTheSameBytes) {
  const std::vector<std::vector<uint8_t>> files = {
      codeBytes(80000, 1), textBytes(50000, 2), waveBytes(40000, 3), {0x42},
      noiseBytes(10000, 4), codeBytes(60000, 5), textBytes(5000, 6),
  };
  struct Case {
    int level;
    PackMethod method;
    size_t segmentBytes;
    size_t feedBytes;
  };
  const Case cases[] = {
      {1, PackMethod::kLz, 32768, 70001},   {3, PackMethod::kAuto, 20000, 1 << 20},
      {4, PackMethod::kAuto, 32768, 9999},  {5, PackMethod::kLz, 50000, 65536},
      {2, PackMethod::kPpmd, 15000, 77777}, {5, PackMethod::kAuto, 65536, 1 << 20},
  };
  for (const Case& c : cases) {
    CompressionSettings settings;
    settings.level = c.level;
    settings.method = c.method;
    settings.solid = true;
    const std::string label = "level " + std::to_string(c.level) + " method " + std::to_string(int(c.method)) +
                              " segments of " + std::to_string(c.segmentBytes);
    std::vector<std::vector<uint8_t>> outputs;
    for (int threads : {1, 2, 3, 8}) {
      PackedStream packed = packSegmented(settings, files, threads, c.segmentBytes, c.feedBytes);
      expectUnpacks(packed, files, label + " threads " + std::to_string(threads));
      std::vector<uint8_t> all;
      for (const PackedFile& file : packed.files) all.insert(all.end(), file.data.begin(), file.data.end());
      outputs.push_back(all);
    }
    for (size_t i = 1; i < outputs.size(); i++) EXPECT_TRUE(outputs[i] == outputs[0]) << label << " run " << i;
    // How the caller feeds the bytes does not move the cuts.
    PackedStream other = packSegmented(settings, files, 2, c.segmentBytes, 4096);
    std::vector<uint8_t> all;
    for (const PackedFile& file : other.files) all.insert(all.end(), file.data.begin(), file.data.end());
    EXPECT_TRUE(all == outputs[0]) << label << " fed in other pieces";
  }
}

// One file of a non-solid archive cut into many segments; its second half
// repeats the first from further back than a segment, which only a segment
// that sees the window before it packs to almost nothing.
TEST(SegmentedStream, OneLargeFileInManySegmentsSeesTheWindowBefore) {
  const std::vector<uint8_t> noise = noiseBytes(120000, 20);
  const std::vector<std::vector<uint8_t>> files = {repeated(noise, 3)};
  for (int level : {1, 5}) {
    CompressionSettings settings;
    settings.level = level;
    settings.method = PackMethod::kLz;
    const std::string label = "level " + std::to_string(level);
    PackedStream one = packSegmented(settings, files, 1, 25000, 1 << 20);
    PackedStream many = packSegmented(settings, files, 3, 25000, 1 << 20);
    expectUnpacks(many, files, label);
    EXPECT_TRUE(one.files[0].data == many.files[0].data) << label;
    EXPECT_EQ(many.files[0].flags & kPackFileSolid, 0) << label;
    EXPECT_LT(many.files[0].data.size(), noise.size() + noise.size() / 10) << label;
  }
}

// Several files of a non-solid archive in one stream: each starts afresh
// and a segment of it sees only its own bytes.
TEST(SegmentedStream, NonSolidFilesStartAfresh) {
  const std::vector<uint8_t> code = codeBytes(120000, 30);
  const std::vector<std::vector<uint8_t>> files = {code, code, textBytes(80000, 31)};
  CompressionSettings settings;
  settings.level = 3;
  PackedStream packed = packSegmented(settings, files, 2, 50000, 1 << 20);
  for (size_t i = 0; i < files.size(); i++) {
    // Each file alone, as the extractor unpacks a non-solid file.
    PackedStream alone;
    alone.files.push_back(packed.files[i]);
    alone.ended.push_back(packed.ended[i]);
    expectUnpacks(alone, {files[i]}, "file " + std::to_string(i));
  }
  EXPECT_TRUE(packed.files[0].data == packed.files[1].data);
}

// A file cut into segments unpacks whole at every level and method, alone
// and between whole files of a solid stream: matches (some from far back),
// filter regions and PPMd blocks across the cuts.
TEST(SegmentedStream, AFileCutIntoSegmentsUnpacksWhole) {
  std::vector<uint8_t> data = codeBytes(300000, 60);
  const std::vector<uint8_t> text = textBytes(300000, 61);
  data.insert(data.end(), text.begin(), text.end());
  data.insert(data.end(), data.begin() + 1000, data.begin() + 200000);  // far copies across cuts
  const std::vector<std::vector<uint8_t>> files = {
      textBytes(20000, 62), data, std::vector<uint8_t>(data.begin(), data.begin() + 50000)};
  struct Case {
    int level;
    PackMethod method;
    bool solid;
    size_t segmentBytes;
  };
  const Case cases[] = {
      {1, PackMethod::kLz, false, 65536},   {3, PackMethod::kAuto, false, 100003},
      {5, PackMethod::kLz, true, 250000},   {2, PackMethod::kPpmd, false, 65536},
      {4, PackMethod::kPpmd, true, 300001}, {1, PackMethod::kAuto, true, data.size() + 1},
  };
  for (const Case& c : cases) {
    CompressionSettings settings;
    settings.level = c.level;
    settings.method = c.method;
    settings.solid = c.solid;
    const std::string label = "level " + std::to_string(c.level) + " method " + std::to_string(int(c.method)) +
                              (c.solid ? " solid" : "") + " segments of " + std::to_string(c.segmentBytes);
    expectUnpacks(packSegmented(settings, files, 2, c.segmentBytes, 1 << 20), files, label);
  }
}

// Level 5 finding matches on a second thread packs the very same bytes:
// with one segment in all (packed on the calling thread) and with a worker
// per segment that has a thread to spare.
TEST(SegmentedStream, SecondThreadFindsTheSameMatches) {
  const std::vector<std::vector<uint8_t>> files = {codeBytes(400000, 70), textBytes(200000, 71)};
  CompressionSettings settings;
  settings.level = 5;
  settings.method = PackMethod::kLz;
  settings.solid = true;
  struct Case {
    const char* what;
    size_t segmentBytes;
    int threads;
  };
  const Case cases[] = {
      {"one segment", 1 << 20, 2},
      {"two segments, two workers", 300000, 4},
  };
  for (const Case& c : cases) {
    const PackedStream alone = packSegmented(settings, files, 1, c.segmentBytes, 1 << 20);
    const PackedStream helped = packSegmented(settings, files, c.threads, c.segmentBytes, 1 << 20);
    expectUnpacks(helped, files, c.what);
    for (size_t i = 0; i < files.size(); i++)
      EXPECT_TRUE(helped.files[i].data == alone.files[i].data) << c.what << " file " << i;
  }
}

// The output refusing bytes stops the packing: every later call says so.
TEST(SegmentedStream, RefusedOutputStops) {
  CompressionSettings settings;
  settings.level = 1;
  settings.solid = true;
  Compressor compressor(settings);
  const std::vector<uint8_t> data = textBytes(200000, 40);
  for (int threads : {1, 2}) {
    int calls = 0;
    SegmentedStream stream(compressor, threads, data.size(),
                           [&](size_t, const std::vector<uint8_t>&, bool) { return ++calls < 2; }, 30000);
    stream.beginFile(data.data(), data.size());
    bool ok = true;
    for (size_t offset = 0; offset < data.size() && ok; offset += 10000) ok = stream.add(data.data() + offset, 10000);
    ok = ok && stream.endFile();
    ok = ok && stream.finish();
    EXPECT_FALSE(ok) << threads;
    EXPECT_EQ(calls, 2) << threads;
    EXPECT_FALSE(stream.finish()) << threads;
  }
}
