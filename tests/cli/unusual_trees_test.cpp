// Trees that are easy to get wrong: empty folders, deep paths, Unicode
// names, zero-byte files, paths given in different forms, exclusions, and
// a file over 4 GiB.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "cli/vok_runner.h"

namespace {

namespace fs = std::filesystem;

// Packs `inputs` (relative to the work folder) with `options`, extracts
// into "ex" and returns the exit codes joined.
void roundTrip(const TempFolder& work, const std::string& options, const std::string& inputs) {
  const RunResult made = runVok(work, work.path(""), "a -q " + options + " out.vok " + inputs);
  ASSERT_EQ(made.code, 0) << made.err;
  const RunResult extracted = runVok(work, work.path(""), "x -q -y -o ex out.vok");
  ASSERT_EQ(extracted.code, 0) << extracted.err;
}

TEST(PackTrees, EmptyFoldersAndZeroByteFilesComeBack) {
  for (const char* options : {"", "-s", "-m0", "-s -psecret"}) {
    TempFolder work;
    fs::create_directories(work.path("tree/a/b/c"));
    fs::create_directories(work.path("tree/empty"));
    writeFile(work.path("tree/zero"), "");
    writeFile(work.path("tree/a/zero2"), "");
    writeFile(work.path("tree/a/b/one"), "1");
    const std::string extraction = std::string(options).find("-p") != std::string::npos ? "-psecret " : "";
    const RunResult made = runVok(work, work.path(""), std::string("a -q ") + options + " out.vok tree");
    ASSERT_EQ(made.code, 0) << made.err;
    const RunResult extracted = runVok(work, work.path(""), "x -q -y -o ex " + extraction + "out.vok");
    ASSERT_EQ(extracted.code, 0) << options << ": " << extracted.err;
    EXPECT_EQ(treeOf(work.path("tree")), treeOf(work.path("ex/tree"))) << options;
  }
}

TEST(PackTrees, DeepPathsComeBack) {
  TempFolder work;
  std::string path = "deep";
  for (int level = 0; level < 60; level++) path += "/level" + std::to_string(level);
  writeFile(work.path(path + "/bottom.txt"), "at the bottom\n");
  roundTrip(work, "", "deep");
  EXPECT_EQ(readText(work.path("ex/" + path + "/bottom.txt")), "at the bottom\n");
  EXPECT_EQ(treeOf(work.path("deep")), treeOf(work.path("ex/deep")));
}

TEST(PackTrees, UnicodeNamesComeBackInBothStoredForms) {
  TempFolder work;
  // Latin letters beside the OEM name (the compact form is shorter), CJK
  // and an emoji (UTF-8 is shorter), and a name the OEM code page holds.
  const std::vector<std::string> names = {"Gr\xC3\xBC\xC3\x9F" "e-\xC5\x81\xC3\xB3" "d\xC5\xBA.txt",
                                          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
                                          "smile \xF0\x9F\x98\x80.txt", "caf\xC3\xA9.txt",
                                          "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82/\xD0\xBC\xD0\xB8\xD1\x80.txt"};
  for (size_t i = 0; i < names.size(); i++) writeFile(work.path("names/" + names[i]), "content " + names[i]);
  roundTrip(work, "", "names");
  for (const std::string& name : names) EXPECT_EQ(readText(work.path("ex/names/" + name)), "content " + name) << name;
  EXPECT_EQ(treeOf(work.path("names")), treeOf(work.path("ex/names")));
  const RunResult listed = runVok(work, work.path(""), "l out.vok");
  EXPECT_NE(listed.out.find("smile \xF0\x9F\x98\x80.txt"), std::string::npos) << listed.out;
}

// Of the two Unicode forms the shorter name field is stored. Latin
// letters cost one byte more than ASCII in UTF-8, less than the OEM name
// plus the compact form; kana share one high byte, so the compact form
// (one byte a character beside the OEM name's "?") beats UTF-8's three.
TEST(PackTrees, TheShorterUnicodeFormIsStored) {
  TempFolder work;
  const std::string latin = "Gr\xC3\xBC\xC3\x9F" "e aus \xC5\x81\xC3\xB3" "d\xC5\xBA.txt";
  const std::string kana = "\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA\xE3\x81\xAE\xE3\x81\xAA"
                           "\xE3\x81\xBE\xE3\x81\x88.txt";
  writeFile(work.path(latin), "1");
  writeFile(work.path(kana), "2");
  ASSERT_EQ(runVok(work, work.path(""), "a -q -m0 latin.vok " + shellQuote(latin)).code, 0);
  ASSERT_EQ(runVok(work, work.path(""), "a -q -m0 kana.vok " + shellQuote(kana)).code, 0);
  const std::string latinArchive = readText(work.path("latin.vok"));
  EXPECT_NE(latinArchive.find(latin), std::string::npos);
  EXPECT_EQ(latinArchive.find("Gr\x81\xE1" "e aus ?"), std::string::npos);  // no OEM name in front
  const std::string kanaArchive = readText(work.path("kana.vok"));
  EXPECT_EQ(kanaArchive.find(kana), std::string::npos);
  EXPECT_NE(kanaArchive.find(std::string("????????.txt\0", 13)), std::string::npos);
  for (const char* archive : {"latin.vok", "kana.vok"}) {
    const RunResult extracted = runVok(work, work.path(""), std::string("x -q -y -o ex ") + archive);
    EXPECT_EQ(extracted.code, 0) << extracted.err;
  }
  EXPECT_EQ(readText(work.path("ex/" + latin)), "1");
  EXPECT_EQ(readText(work.path("ex/" + kana)), "2");
}

TEST(PackTrees, PathsKeepTheFormTheyWereGivenIn) {
  TempFolder work;
  writeFile(work.path("top/inner/file.txt"), "x");
  writeFile(work.path("single.txt"), "y");
  ASSERT_EQ(runVok(work, work.path(""), "a -q out.vok ./top/inner single.txt").code, 0);
  const RunResult listed = runVok(work, work.path(""), "l out.vok");
  EXPECT_NE(listed.out.find("top\\inner\\file.txt"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("single.txt"), std::string::npos);
  // An absolute path is stored without its root, like tar does.
  ASSERT_EQ(runVok(work, work.path(""), "a -q abs.vok " + shellQuote(work.path("single.txt"))).code, 0);
  const RunResult absolute = runVok(work, work.path(""), "l abs.vok");
  EXPECT_EQ(absolute.out.find(" /"), std::string::npos) << absolute.out;
  // "." stores the folder's contents without a folder of its own.
  ASSERT_EQ(runVok(work, work.path("top"), "a -q ../dot.vok .").code, 0);
  const RunResult dot = runVok(work, work.path(""), "l dot.vok");
  EXPECT_NE(dot.out.find("inner\\file.txt"), std::string::npos) << dot.out;
}

TEST(PackTrees, ExcludedNamesAreLeftOut) {
  TempFolder work;
  writeFile(work.path("app/keep.txt"), "k");
  writeFile(work.path("app/drop.bak"), "d");
  writeFile(work.path("app/cache/inside.txt"), "c");
  writeFile(work.path("app/sub/also.bak"), "a");
  roundTrip(work, "--exclude '*.bak' --exclude cache", "app");
  EXPECT_TRUE(fs::exists(work.path("ex/app/keep.txt")));
  EXPECT_TRUE(fs::exists(work.path("ex/app/sub")));
  EXPECT_FALSE(fs::exists(work.path("ex/app/drop.bak")));
  EXPECT_FALSE(fs::exists(work.path("ex/app/sub/also.bak")));
  EXPECT_FALSE(fs::exists(work.path("ex/app/cache")));
}

TEST(PackTrees, AnArchiveNeverStoresItself) {
  TempFolder work;
  writeFile(work.path("a.txt"), "a");
  ASSERT_EQ(runVok(work, work.path(""), "a -q out.vok .").code, 0);
  ASSERT_EQ(runVok(work, work.path(""), "a -q out.vok .").code, 0);
  const RunResult listed = runVok(work, work.path(""), "l out.vok");
  EXPECT_EQ(listed.out.find("out.vok "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("a.txt"), std::string::npos);
}

TEST(PackTrees, VolumesOfAnEarlierRunAreLeftOut) {
  for (const char* naming : {"", " --old-volume-names"}) {
    TempFolder work;
    writeFile(work.path("data.bin"), randomBytes(40000, 31));
    ASSERT_EQ(runVok(work, work.path(""), std::string("a -q -m0 -v 16k") + naming + " set.vok .").code, 0);
    ASSERT_EQ(runVok(work, work.path(""), std::string("a -q -m0 -v 16k") + naming + " set.vok .").code, 0);
    const RunResult listed = runVok(work, work.path(""), std::string("l ") + (*naming ? "set.vok" : "set.part1.vok"));
    EXPECT_NE(listed.out.find("data.bin"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("1 entries"), std::string::npos) << naming << listed.out;
  }
}

// Files larger than the 12 MiB pieces the packer reads them in: text and
// code packed across the cut (encrypted, into volumes, solid, PPMd), and
// one whose first piece does not shrink, which is stored.
TEST(PackTrees, FilesLargerThanAPieceComeBack) {
  TempFolder work;
  const std::string text = textLike(9 << 20, 21);
  writeFile(work.path("tree/text.txt"), text + text.substr(0, 5 << 20));
  writeFile(work.path("tree/small.txt"), textLike(5000, 23));
  writeFile(work.path("noise/noise.bin"), randomBytes(13 << 20, 22));
  struct Case {
    const char* options;
    const char* inputs;
    const char* firstVolume;
    const char* password;
  };
  const Case cases[] = {{"-m1 -psecret -v 4m", "tree noise", "out.part1.vok", "--password=secret "},
                        {"-m1", "noise", "out.vok", ""},
                        {"-s -m2 --method ppmd", "tree", "out.vok", ""},
                        {"-s -m3 --filters x86", "tree noise", "out.vok", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    fs::remove_all(work.path("ex"));
    for (const auto& item : fs::directory_iterator(work.path("")))
      if (item.path().filename().string().rfind("out.", 0) == 0) fs::remove(item.path());
    const RunResult made = runVok(work, work.path(""), std::string("a -q ") + c.options + " out.vok " + c.inputs);
    ASSERT_EQ(made.code, 0) << made.err;
    const RunResult extracted = runVok(work, work.path(""), std::string("x -q -y -o ex ") + c.password + c.firstVolume);
    ASSERT_EQ(extracted.code, 0) << extracted.err;
    for (const char* folder : {"tree", "noise"})
      if (std::string(c.inputs).find(folder) != std::string::npos)
        EXPECT_EQ(treeOf(work.path(folder)), treeOf(work.path(std::string("ex/") + folder)));
    // Alone, the noise is stored: no larger than itself and its header.
    if (std::string(c.inputs) == "noise") EXPECT_LT(fs::file_size(work.path("out.vok")), (13u << 20) + 200);
  }
}

// A sparse file just over 4 GiB: 64-bit sizes in the header, data streamed
// from disk, stored (the archive itself takes the full 4 GiB) and packed in
// pieces.
TEST(PackTrees, AFileOver4GiBRoundTrips) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // Under the sanitizers the 4 GiB pass adds minutes and another 4 GiB of
  // disk for what the plain build already shows.
  GTEST_SKIP() << "runs in the plain build only";
#endif
#endif
  TempFolder work;
  const uint64_t size = (uint64_t(1) << 32) + 4099;
  struct statvfs space;
  if (statvfs(work.path("").c_str(), &space) != 0 || uint64_t(space.f_bavail) * space.f_frsize < size + (size >> 2))
    GTEST_SKIP() << "not enough free disk space for a 4 GiB archive";
  const std::string big = work.path("big/huge.bin");
  fs::create_directories(work.path("big"));
  {
    std::ofstream out(big, std::ios::binary);
    out << "head";
  }
  if (truncate(big.c_str(), static_cast<off_t>(size)) != 0) GTEST_SKIP() << "the file system makes no sparse files";
  {
    std::fstream out(big, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(size - 4));
    out << "tail";
  }
  struct stat info;
  stat(big.c_str(), &info);
  if (uint64_t(info.st_blocks) * 512 > size / 2) GTEST_SKIP() << "the file system did not keep the file sparse";

  for (const char* level : {"-m0", "-m1"}) {
    const RunResult made = runVok(work, work.path(""), std::string("a -q ") + level + " out.vok big");
    ASSERT_EQ(made.code, 0) << level << made.err;
    if (level[2] == '0') EXPECT_GT(fs::file_size(work.path("out.vok")), size);
    else EXPECT_LT(fs::file_size(work.path("out.vok")), size / 1000);
    const RunResult listed = runVok(work, work.path(""), "l out.vok");
    EXPECT_NE(listed.out.find(std::to_string(size)), std::string::npos) << level << listed.out;
    // The test run decodes and checks the CRC of all 4 GiB without writing.
    const RunResult tested = runVok(work, work.path(""), "t -q out.vok");
    EXPECT_EQ(tested.code, 0) << level << tested.err;
    fs::remove(work.path("out.vok"));
  }
}

}  // namespace
#endif
