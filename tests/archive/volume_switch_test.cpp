// Archives split into volumes: files continued across volumes inside one
// read, both naming schemes, the installer's own name, missing volumes with
// and without the user's help, and the packed-data check of split parts.
#include <gtest/gtest.h>

#include "extract/extractor_fixture.h"
#include "pack/lz_compressor.h"
#include "pack/volume_writer.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

namespace {

// Deterministic test data; the i / 251 term shifts the pattern so that it does not repeat every
// 256 bytes. For seed 1, bytes 0 and 1 are 13 and 20.
std::vector<uint8_t> patterned(size_t size, int seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; i++) data[i] = static_cast<uint8_t>((i * 7 + seed * 13 + i / 251) & 0xFF);
  return data;
}

std::string text(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

class ExtractVolumes : public ExtractorTest {
 protected:
  // finish returns each volume's name and bytes, and each is written as a file among the test
  // archives.
  void writeVolumes(VolumeWriter& writer) {
    for (const Volume& volume : writer.finish()) writeArchive(volume.name, volume.bytes);
  }
  // A small file, a big one split over three volumes, a small one after it;
  // returns the big file's contents.
  std::vector<uint8_t> writeThreeVolumeSet(const std::string& firstName, bool newNumbering, size_t prefix = 0) {
    VolumeSetOptions options;
    options.newNumbering = newNumbering;
    options.volumeDataSize = 1000;
    options.firstPrefix = prefix;
    VolumeWriter writer(firstName, options);
    writer.file(storedFile("before.txt", "before"));
    const std::vector<uint8_t> big = patterned(2500, 1);
    // The entry is created empty, and its data is then set to the binary contents.
    FileEntry entry = storedFile("big.bin", "");
    entry.data = big;
    writer.file(entry);
    writer.file(storedFile("after.txt", "after"));
    writeVolumes(writer);
    return big;
  }
};

TEST_F(ExtractVolumes, FileSplitOverThreeVolumesInBothSchemes) {
  // `announced` lists only the second and third volumes, since the first is opened directly. The
  // old scheme turns setup.exe into setup.v00, while the new scheme turns setup.part1.exe into
  // setup.part2.vok.
  const struct {
    const char* first;
    bool newNumbering;
    size_t prefix;
    std::vector<std::string> announced;
  } cases[] = {
      {"set.part1.vok", true, 0, {"Extracting from set.part2.vok", "Extracting from set.part3.vok"}},
      {"set.vok", false, 0, {"Extracting from set.v00", "Extracting from set.v01"}},
      {"setup.exe", false, 5000, {"Extracting from setup.v00", "Extracting from setup.v01"}},
      {"setup.part1.exe", true, 5000, {"Extracting from setup.part2.vok", "Extracting from setup.part3.vok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // The destination and the front end are reset in every round, because the fixture is shared by
    // all cases.
    clearDestination();
    ui = ExtractFrontEnd();
    const std::vector<uint8_t> big = writeThreeVolumeSet(c.first, c.newNumbering, c.prefix);
    EXPECT_EQ(extract(c.first), 0);
    EXPECT_EQ(destContents("before.txt"), "before");
    EXPECT_EQ(destContents("big.bin"), text(big));
    EXPECT_EQ(destContents("after.txt"), "after");
    EXPECT_EQ(ui.lines, c.announced);
    EXPECT_TRUE(ui.errors.empty());
    // Three files are extracted, with big.bin counted once across its volumes.
    EXPECT_EQ(extractedCount, 3);
  }
}

TEST_F(ExtractVolumes, PackedFileContinuesInsideTheDecodersRead) {
  VolumeSetOptions options;
  // Each volume holds only 200 data bytes, and the check below requires more packed data than two
  // volumes hold, so the decoder's reads cross at least two volume boundaries.
  options.volumeDataSize = 200;
  VolumeWriter writer("lz.part1.vok", options);
  const std::vector<uint8_t> data = patterned(60000, 2);
  FileEntry entry;
  entry.name = "packed.bin";
  entry.data = data;
  entry.method = 0x33;
  LzCompressor compressor;
  entry.packedData = compressor.packFile(data, false);
  ASSERT_GT(entry.packedData->size(), 2 * options.volumeDataSize);  // at least three volumes
  writer.file(entry);
  writeVolumes(writer);
  EXPECT_EQ(extract("lz.part1.vok"), 0);
  EXPECT_EQ(destContents("packed.bin"), text(data));
}

TEST_F(ExtractVolumes, EncryptedFileSplitOverVolumes) {
  VolumeSetOptions options;
  options.volumeDataSize = 100;
  options.newNumbering = false;
  VolumeWriter writer("enc.vok", options);
  // 252 bytes spread over volumes of 100 data bytes, using the old naming scheme.
  FileEntry entry = storedFile("enc.txt", std::string(250, 'e') + "nd");
  entry.password = "pw";
  entry.salt = SaltBytes{1, 1, 2, 3, 5, 8, 13, 21};
  writer.file(entry);
  writeVolumes(writer);
  EXPECT_EQ(extract("enc.vok", "pw"), 0);
  EXPECT_EQ(destContents("enc.txt"), std::string(250, 'e') + "nd");
}

TEST_F(ExtractVolumes, MissingVolumeCancelled) {
  writeThreeVolumeSet("set.part1.vok", true);
  fs::remove(archives_ / "set.part2.vok");
  // With the second volume gone, big.bin fails its CRC and is not kept, after.txt is never
  // reached, and the exit code is kExitDamaged.
  EXPECT_EQ(extract("set.part1.vok"), kExitDamaged);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"before.txt"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"The required volume is absent", "CRC failed in big.bin"}));
}

TEST_F(ExtractVolumes, MissingVolumeNamedByTheUser) {
  writeThreeVolumeSet("set.part1.vok", true);
  fs::rename(archives_ / "set.part2.vok", archives_ / "moved volume");
  // The volume after the moved one does not follow from its name either, so
  // the user is asked twice.
  ui.volumeAnswers = {archivePath("moved volume"), archivePath("set.part3.vok")};
  EXPECT_EQ(extract("set.part1.vok"), 0);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"after.txt", "before.txt", "big.bin"}));
  ASSERT_EQ(ui.volumeQuestions.size(), 2u);
  // The first question names the volume the reader expected.
  EXPECT_EQ(ui.volumeQuestions[0], archivePath("set.part2.vok"));
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(ExtractVolumes, NewSchemeFallsBackToTheOldSchemeName) {
  writeThreeVolumeSet("set.part1.vok", true);
  // The next volumes exist only under old-scheme names derived from the first volume's name, which
  // the reader has to try after the new-scheme name.
  fs::rename(archives_ / "set.part2.vok", archives_ / "set.part1.v00");
  fs::rename(archives_ / "set.part3.vok", archives_ / "set.part1.v01");
  EXPECT_EQ(extract("set.part1.vok"), 0);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"after.txt", "before.txt", "big.bin"}));
}

TEST_F(ExtractVolumes, EndBlockLeadsToTheNextVolumesFiles) {
  VolumeSetOptions options;
  VolumeWriter writer("whole.part1.vok", options);
  writer.file(storedFile("a.txt", "a"));
  // nextVolume ends a volume between whole files, so no file is split and the walk passes from one
  // volume's files to the next.
  writer.nextVolume();
  writer.file(storedFile("b.txt", "b"));
  writer.nextVolume();
  writer.file(storedFile("c.txt", "c"));
  writeVolumes(writer);
  EXPECT_EQ(extract("whole.part1.vok"), 0);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  // The last volume missing at an end block: a warning, the walk ends.
  clearDestination();
  ui = ExtractFrontEnd();
  fs::remove(archives_ / "whole.part3.vok");
  // A volume missing at an end block costs no file that was started, so it is only a warning.
  EXPECT_EQ(extract("whole.part1.vok"), kExitWarning);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"The required volume is absent"}));
}

TEST_F(ExtractVolumes, SplitFileNotSelectedIsSteppedOver) {
  VolumeSetOptions options;
  options.volumeDataSize = 300;
  VolumeWriter writer("skip.part1.vok", options);
  // This file is not among those extracted, yet its 700 bytes span several 300-byte volumes that
  // the extraction has to get through to reach after.txt.
  FileEntry hidden = storedFile("__vok_big.bin", std::string(700, 'h'));
  writer.file(hidden);
  writer.file(storedFile("after.txt", "after"));
  writeVolumes(writer);
  EXPECT_EQ(extract("skip.part1.vok"), 0);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"after.txt"}));
  // The skipped file is never started, only stepped over.
  EXPECT_TRUE(ui.startedFiles == std::vector<std::string>{"after.txt"});
}

TEST_F(ExtractVolumes, DamagedSplitPartFailsItsPackedCheck) {
  writeThreeVolumeSet("set.part1.vok", true);
  // Change one byte of big.bin's data in the second volume.
  // The second volume holds only big.bin's middle part: its last bytes
  // before the end block are that part's data.
  std::string second = contentsOf(archives_ / "set.part2.vok");
  // A byte near the end of the second volume, inside big.bin's data according to the comment
  // above.
  const size_t dataAt = second.size() - 7 - 40;
  second[dataAt] = static_cast<char>(second[dataAt] ^ 0x55);
  writeArchive("set.part2.vok", std::vector<uint8_t>(second.begin(), second.end()));
  EXPECT_EQ(extract("set.part1.vok"), kExitDamaged);
  // The packed CRC of the split part fails first, followed by the file's own CRC.
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Packed data CRC failed in big.bin", "CRC failed in big.bin"}));
  // The damaged file is not kept, but extraction goes on to after.txt.
  EXPECT_FALSE(fs::exists(inDest("big.bin")));
  EXPECT_EQ(destContents("after.txt"), "after");
}

TEST_F(ExtractVolumes, NextVolumeThatIsNotAnArchiveEndsTheProcess) {
  writeThreeVolumeSet("set.part1.vok", true);
  writeArchive("set.part2.vok", bytesOf("not a volume at all"));
  // EXPECT_EXIT runs the extraction in a child process, because a next volume that is not an
  // archive ends the whole process with kExitFatal.
  EXPECT_EXIT(extract("set.part1.vok"), testing::ExitedWithCode(kExitFatal), "");
}

}  // namespace
