// A packer run that fails or is stopped leaves no archive behind, and an
// archive that existed before is left as it was.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli/vok_runner.h"

namespace {

namespace fs = std::filesystem;

void expectNoLeftovers(const TempFolder& work) {
  for (const auto& item : fs::directory_iterator(work.path("")))
    EXPECT_EQ(item.path().string().find("partial"), std::string::npos) << item.path();
}

TEST(PackFailure, AWriteErrorLeavesNoArchiveAndKeepsTheOldOne) {
  TempFolder work;
  writeFile(work.path("in/big.bin"), randomBytes(600000, 9));
  writeFile(work.path("out.vok"), "the old archive");
  // The shell's file size limit makes the write fail halfway.
  const RunResult result = runVok(work, work.path(""), "a -q -m0 out.vok in", "/dev/null", "ulimit -f 200; ");
  EXPECT_EQ(result.code, 5) << result.err;
  EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
  EXPECT_EQ(readText(work.path("out.vok")), "the old archive");
  expectNoLeftovers(work);
}

TEST(PackFailure, AFailureInALaterVolumeRemovesEveryVolume) {
  TempFolder work;
  writeFile(work.path("in/big.bin"), randomBytes(600000, 9));
  // A folder in the way of the third volume: it cannot take its name.
  fs::create_directories(work.path("out.part3.vok/inside"));
  const RunResult result = runVok(work, work.path(""), "a -q -m0 -v 64k out.vok in");
  EXPECT_EQ(result.code, 9) << result.err;
  EXPECT_NE(result.err.find("cannot create out.part3.vok"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(work.path("out.part1.vok")));
  EXPECT_FALSE(fs::exists(work.path("out.part2.vok")));
  expectNoLeftovers(work);
}

// The archive is written under a new name of its own beside the target:
// a file or link someone put under a predictable temporary name is neither
// written through nor reused.
TEST(PackFailure, PlantedTemporaryNamesAreNotWrittenThrough) {
  TempFolder work;
  writeFile(work.path("in/a.txt"), "a");
  writeFile(work.path("victim"), "victim");
  fs::create_symlink(work.path("victim"), work.path("out.vok.vok-partial"));
  const RunResult result = runVok(work, work.path(""), "a -q out.vok in");
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(readText(work.path("victim")), "victim");
  EXPECT_TRUE(fs::is_symlink(work.path("out.vok.vok-partial")));
  EXPECT_GT(fs::file_size(work.path("out.vok")), 20u);
}

TEST(PackFailure, AFileThatCannotBeReadStopsTheRunWithoutAnArchive) {
  TempFolder work;
  writeFile(work.path("in/a.txt"), "a");
  ASSERT_EQ(mkfifo(work.path("in/pipe").c_str(), 0600), 0);
  const RunResult result = runVok(work, work.path(""), "a -q out.vok in");
  EXPECT_EQ(result.code, 6) << result.err;
  EXPECT_NE(result.err.find("not a regular file or folder"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(work.path("out.vok")));
  expectNoLeftovers(work);
}

}  // namespace
#endif
