// Every stream the compressor produces unpacks with our own decoder to the
// very bytes packed: each level and method on several kinds of data, edge
// sizes, solid sequences that switch between LZ, PPMd, filters and stored
// files, and data larger than the window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pack/compressor.h"
#include "pack_test_data.h"
#include "packed_stream_rig.h"

namespace {

struct NamedData {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<NamedData> sampleFiles() {
  std::vector<NamedData> files = {
      {"empty.txt", {}},
      {"one.bin", {0x42}},
      {"two.bin", {0x00, 0x00}},
      {"text.txt", textBytes(60000, 1)},
      {"noise.bin", noiseBytes(30000, 2)},
      {"code.dll", codeBytes(120000, 3)},
      {"wave.raw", waveBytes(80000, 4)},
      {"run.bin", std::vector<uint8_t>(100000, 'a')},
  };
  // Text whose escape byte choice matters: every byte value, mostly one.
  std::vector<uint8_t> all = textBytes(40000, 5);
  for (int i = 0; i < 256; i++) all[i * 100] = uint8_t(i);
  files.push_back({"allbytes.txt", all});
  return files;
}

// Packs the files in order and unpacks them with one decoder; every file
// must come back whole.
void expectRoundTrip(const CompressionSettings& settings, const std::vector<NamedData>& files,
                     const std::string& label) {
  Compressor compressor(settings);
  UnpackRig rig;
  for (const NamedData& file : files) {
    PackedFile packed = compressor.packFile(file.name, file.bytes);
    std::vector<uint8_t> back = rig.unpack(packed, file.bytes.size());
    ASSERT_EQ(back.size(), file.bytes.size()) << label << " " << file.name;
    ASSERT_TRUE(back == file.bytes) << label << " " << file.name;
  }
}

std::string describe(const CompressionSettings& s) {
  const char* methods[] = {"auto", "lz", "ppmd"};
  const char* filters[] = {"auto", "none", "x86", "delta"};
  return "level " + std::to_string(s.level) + " method " + methods[int(s.method)] + " filters " +
         filters[int(s.filters)] + (s.solid ? " solid" : "");
}

TEST(CompressorRoundTrip, EveryLevelMethodAndFilterChoice) {
  const std::vector<NamedData> files = sampleFiles();
  for (int level = 0; level <= 5; level++) {
    for (PackMethod method : {PackMethod::kAuto, PackMethod::kLz, PackMethod::kPpmd}) {
      for (bool solid : {false, true}) {
        CompressionSettings settings;
        settings.level = level;
        settings.method = method;
        settings.solid = solid;
        expectRoundTrip(settings, files, describe(settings));
      }
    }
  }
}

TEST(CompressorRoundTrip, ForcedFiltersOnEveryKindOfData) {
  const std::vector<NamedData> files = sampleFiles();
  for (PackFilters filters : {PackFilters::kNone, PackFilters::kX86, PackFilters::kDelta}) {
    for (int level : {1, 3, 5}) {
      for (bool solid : {false, true}) {
        for (PackMethod method : {PackMethod::kLz, PackMethod::kPpmd}) {
          CompressionSettings settings;
          settings.level = level;
          settings.filters = filters;
          settings.solid = solid;
          settings.method = method;
          expectRoundTrip(settings, files, describe(settings));
        }
      }
    }
  }
}

TEST(CompressorRoundTrip, SolidStreamSwitchesBetweenMethodsAndStoredFiles) {
  // Text, binary and empty files interleaved, so the stream goes LZ ->
  // PPMd -> LZ with files that continue the tables and files that do not.
  std::vector<NamedData> files;
  for (int round = 0; round < 3; round++) {
    files.push_back({"a.txt", textBytes(20000 + round * 5000, 10 + round)});
    files.push_back({"b.dll", codeBytes(60000, 20 + round)});
    files.push_back({"c.dll", codeBytes(3000, 30 + round)});  // small: may keep the tables
    files.push_back({"e.txt", {}});
    files.push_back({"d.txt", textBytes(500, 40 + round)});
    files.push_back({"f.bin", noiseBytes(5000, 50 + round)});
    files.push_back({"g.bin", std::vector<uint8_t>(1, uint8_t(round))});
  }
  for (int level = 1; level <= 5; level++) {
    CompressionSettings settings;
    settings.level = level;
    settings.solid = true;
    expectRoundTrip(settings, files, describe(settings));
  }
}

TEST(CompressorRoundTrip, DataBeyondTheWindow) {
  // 5 MB: a block repeated 3.75 MB later (a match near the window's
  // reach), runs, and text between; fast and optimal LZ, and PPMd.
  std::vector<uint8_t> data = textBytes(5 << 20, 7);
  std::vector<uint8_t> block = noiseBytes(300000, 8);
  std::copy(block.begin(), block.end(), data.begin() + 100000);
  std::copy(block.begin(), block.end(), data.begin() + 100000 + 0x3C0000);
  std::fill(data.begin() + 5000000, data.begin() + 5100000, 0);
  const std::pair<int, PackMethod> runs[] = {{1, PackMethod::kLz}, {5, PackMethod::kLz}, {2, PackMethod::kPpmd}};
  for (const auto& run : runs) {
    CompressionSettings settings;
    settings.level = run.first;
    settings.method = run.second;
    settings.solid = true;
    expectRoundTrip(settings, {{"big.bin", data}, {"again.bin", block}}, describe(settings));
  }
  // The far copy is found: the noise block costs once, not twice.
  CompressionSettings settings;
  settings.level = 3;
  settings.method = PackMethod::kLz;
  Compressor compressor(settings);
  std::vector<uint8_t> twice = noiseBytes(0x3F0000 + 300000, 9);
  std::copy(twice.begin(), twice.begin() + 300000, twice.begin() + 0x3F0000);
  PackedFile packed = compressor.packFile("twice.bin", twice);
  EXPECT_LT(packed.data.size(), twice.size() - 250000);
}

// Level 5 finding matches on a second thread packs the very same bytes,
// file after file of a solid stream (files cut into segments:
// segmented_stream_test).
TEST(CompressorRoundTrip, SecondThreadPacksTheSameBytes) {
  const std::vector<uint8_t> code = codeBytes(400000, 70);
  const std::vector<uint8_t> text = textBytes(200000, 71);
  std::vector<std::vector<uint8_t>> outputs;
  for (bool second : {false, true}) {
    CompressionSettings settings;
    settings.level = 5;
    settings.method = PackMethod::kLz;
    settings.solid = true;
    settings.secondThread = second;
    Compressor compressor(settings);
    UnpackRig rig;
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>* file : {&code, &text}) {
      PackedFile packed = compressor.packFile("f", *file);
      ASSERT_TRUE(rig.unpack(packed, file->size()) == *file) << second;
      all.insert(all.end(), packed.data.begin(), packed.data.end());
    }
    outputs.push_back(all);
  }
  EXPECT_TRUE(outputs[0] == outputs[1]);
}

TEST(CompressorRoundTrip, RealWindowsBinaries) {
  std::vector<NamedData> files;
  for (const char* name : {"advpack.dll", "cabinet.dll"}) {
    std::vector<uint8_t> bytes = wineBinary(name);
    if (!bytes.empty()) files.push_back({name, bytes});
  }
  if (files.empty()) GTEST_SKIP() << "no Wine DLLs on this machine";
  for (int level = 1; level <= 5; level++) {
    for (bool solid : {false, true}) {
      CompressionSettings settings;
      settings.level = level;
      settings.solid = solid;
      expectRoundTrip(settings, files, describe(settings));
    }
  }
}

}  // namespace
