// Round trips through `vok a` and `vok x`/`vok t` for every packing option
// and the combinations that matter: the extracted tree must equal the one
// stored, times to 100 ns included.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/vok_runner.h"

namespace {

namespace fs = std::filesystem;

// A tree with text, binary-like data, an empty file, an empty folder, a
// read-only file and times with fractions and odd seconds.
void makeSampleTree(const std::string& root) {
  // Each file gets a different second argument to textLike or randomBytes, so no two files share
  // content. Sizes run from empty to 300000 bytes.
  writeFile(root + "/readme.txt", textLike(60000, 1));
  writeFile(root + "/bin/tool.exe", randomBytes(20000, 2) + textLike(30000, 3));
  writeFile(root + "/empty.dat", "");
  writeFile(root + "/sub/deeper/notes.txt", textLike(4000, 4));
  writeFile(root + "/data/big.txt", textLike(300000, 5));
  writeFile(root + "/data/noise.bin", randomBytes(70000, 6));
  // Two nested folders with no files in them: the extracted tree must still have both.
  fs::create_directories(root + "/emptydir/inner");
  writeFile(root + "/locked.txt", "read only\n");
  // The last argument varies from 0 to 9990000, so a time whose fraction is dropped or rounded no
  // longer matches after extraction.
  setTime(root + "/readme.txt", 1700000001, 1234567);
  setTime(root + "/bin/tool.exe", 1600000000, 0);
  setTime(root + "/empty.dat", 1500000003, 5000000);
  setTime(root + "/data/big.txt", 1650000000, 100);
  setTime(root + "/locked.txt", 1690000000, 9990000);
  // Clearing every write bit leaves locked.txt read-only, and the permission must come back the
  // same from the archive. It runs after the file's setTime call.
  fs::permissions(root + "/locked.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// One row of the parameter table. The options text is pasted unquoted into the shell command after
// "a -q", so quotes inside it (as in StoredPassword) are resolved by the shell.
struct RoundTrip {
  const char* name;
  const char* options;
  const char* password;     // for vok x / vok t, or ""
  const char* firstVolume;  // what vok x opens
};

// Instantiated once per row of the Options table below.
class PackRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(PackRoundTrip, ExtractsWhatWasStored) {
  const RoundTrip& trip = GetParam();
  TempFolder work;
  makeSampleTree(work.path("app"));
  // The pack runs in work with the relative name app, so stored names begin with app/; that is why
  // the comparison below looks under ex/app.
  const RunResult made = runVok(work, work.path(""), std::string("a -q ") + trip.options + " out.vok app");
  ASSERT_EQ(made.code, 0) << made.err;
  // With -q a successful pack prints nothing on standard output.
  EXPECT_EQ(made.out, "");

  // An empty password adds no option at all. Otherwise the whole -p<password> is shell-quoted, so
  // "p4ss word" reaches vok as one argument.
  const std::string password = *trip.password ? shellQuote(std::string("-p") + trip.password) + " " : "";
  // Testing goes through firstVolume, which is out.part1.vok for new-style volume sets and out.vok
  // when old volume names are used.
  const RunResult tested = runVok(work, work.path(""), "t -q " + password + trip.firstVolume);
  EXPECT_EQ(tested.code, 0) << tested.err;
  const RunResult extracted = runVok(work, work.path(""), "x -q -y -o ex " + password + trip.firstVolume);
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  // The check happens only after both test and extraction have returned 0.
  EXPECT_EQ(treeOf(work.path("app")), treeOf(work.path("ex/app")));
  // Only the archive's own files are left: no temporary names.
  for (const auto& item : fs::directory_iterator(work.path("")))
    EXPECT_EQ(item.path().string().find("partial"), std::string::npos) << item.path();
}

// The lambda names each instance after its row's name field, so a failure shows which option set
// broke.
INSTANTIATE_TEST_SUITE_P(
    Options, PackRoundTrip,
    testing::Values(RoundTrip{"Default", "", "", "out.vok"}, RoundTrip{"Stored", "-m0", "", "out.vok"},
                    RoundTrip{"Fastest", "-m1", "", "out.vok"}, RoundTrip{"Best", "--level 5", "", "out.vok"},
                    RoundTrip{"Solid", "-s", "", "out.vok"}, RoundTrip{"Lz", "--method lz", "", "out.vok"},
                    RoundTrip{"Ppmd", "--method=ppmd", "", "out.vok"},
                    RoundTrip{"SolidPpmd", "-s --method ppmd -m4", "", "out.vok"},
                    RoundTrip{"SolidAuto", "-s -m5", "", "out.vok"},
                    RoundTrip{"FiltersX86", "--filters x86", "", "out.vok"},
                    RoundTrip{"FiltersNone", "--filters none -m5", "", "out.vok"},
                    RoundTrip{"FiltersDelta", "--filters delta", "", "out.vok"},
                    RoundTrip{"Password", "-psecret", "secret", "out.vok"},
                    RoundTrip{"StoredPassword", "-m0 '--password=p4ss word'", "p4ss word", "out.vok"},
                    RoundTrip{"EncryptedHeaders", "-psecret --encrypt-headers", "secret", "out.vok"},
                    RoundTrip{"Volumes", "-v 16k", "", "out.part1.vok"},
                    RoundTrip{"StoredVolumes", "-m0 -v16k", "", "out.part1.vok"},
                    RoundTrip{"OldVolumeNames", "--volume-size 20k --old-volume-names", "", "out.vok"},
                    RoundTrip{"SolidEncryptedVolumes", "-s -psecret -v 12k", "secret", "out.part1.vok"},
                    RoundTrip{"EverythingTogether",
                              "-s -m5 --method ppmd --filters auto -psecret --encrypt-headers -v 12k", "secret",
                              "out.part1.vok"},
                    RoundTrip{"EncryptedHeadersOldVolumes", "-m0 -pk --encrypt-headers -v 8k --old-volume-names",
                              "k", "out.vok"},
                    RoundTrip{"Excluding", "--exclude '*.none'", "", "out.vok"}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// The work is cut the same way whatever the number of threads: each thread
// count writes the same archive, byte for byte.
TEST(PackThreads, EveryThreadCountWritesTheSameArchive) {
  TempFolder work;
  makeSampleTree(work.path("app"));
  // File sizes go 0, 3000, 6000 … 33000 bytes, so f0.txt adds one more empty file.
  for (int i = 0; i < 12; i++) writeFile(work.path("app/many/f" + std::to_string(i) + ".txt"), textLike(3000 * i, 30 + i));
  // Solid and non-solid runs, and lz beside the default method, each checked over all four thread
  // settings.
  for (const char* options : {"-m1", "-m3", "-m5 --method lz", "-m4", "-s -m3", "-s -m5 --method lz"}) {
    std::string first;
    for (const char* threads : {"-T1", "-T2", "--threads 3", "--threads=7"}) {
      const RunResult made =
          runVok(work, work.path(""), std::string("a -q ") + options + " " + threads + " out.vok app");
      ASSERT_EQ(made.code, 0) << options << " " << threads << made.err;
      const std::string archive = readText(work.path("out.vok"));
      // The first archive written (-T1) becomes the reference; it is never empty, so later runs
      // only compare against it.
      if (first.empty()) first = archive;
      // Using == inside EXPECT_TRUE keeps a mismatch from printing both whole archives.
      EXPECT_TRUE(archive == first) << options << " " << threads;
      // Removing the archive makes the next thread setting write a fresh file rather than meet an
      // existing out.vok.
      fs::remove(work.path("out.vok"));
    }
  }
}

// A solid stream of several 8 MiB segments, packed on workers: the same
// archive for every thread count, with the empty files (outside the
// stream) written in their places between the segments' files.
TEST(PackThreads, SolidSegmentsOnWorkersWriteTheSameArchive) {
  TempFolder work;
  for (int i = 0; i < 5; i++) {
    // 4 << 20 is 4 MiB per file, so five files give 20 MiB of solid data, which is more than two 8
    // MiB segments.
    writeFile(work.path("app/part" + std::to_string(i) + ".txt"), textLike(4 << 20, 50 + i));
    // Each partNe.txt is empty and sits beside a large file, so empty files fall between the
    // segments' files.
    writeFile(work.path("app/part" + std::to_string(i) + "e.txt"), "");
  }
  std::string first;
  for (const char* threads : {"-T1", "-T2", "-T3"}) {
    const RunResult made = runVok(work, work.path(""), std::string("a -q -s -m1 ") + threads + " out.vok app");
    ASSERT_EQ(made.code, 0) << threads << made.err;
    const std::string archive = readText(work.path("out.vok"));
    if (first.empty()) first = archive;
    EXPECT_TRUE(archive == first) << threads;
  }
  // Only the last archive (-T3) is extracted; it already equals the other two byte for byte.
  const RunResult extracted = runVok(work, work.path(""), "x -q -y -o ex out.vok");
  ASSERT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_EQ(treeOf(work.path("app")), treeOf(work.path("ex/app")));
}

// Without a terminal there is no progress bar: one summary line, nothing
// on standard error.
TEST(PackOutput, WithoutATerminalOnlyTheSummaryIsPrinted) {
  TempFolder work;
  // 3 << 20 bytes plus the five bytes of small.txt round to the "3.0 MiB" in the summary.
  writeFile(work.path("app/big.txt"), textLike(3 << 20, 21));
  writeFile(work.path("app/small.txt"), "small");
  // No -q here, so the summary line is printed.
  const RunResult made = runVok(work, work.path(""), "a -m1 out.vok app");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.err, "");
  // The 39 characters end at "in", so the timing-dependent rest of the line is not checked. "1
  // folders" counts app itself.
  EXPECT_EQ(made.out.substr(0, 39), "out.vok: 2 files, 1 folders, 3.0 MiB in") << made.out;
  // Exactly one newline: no progress lines mixed into the output.
  EXPECT_EQ(std::count(made.out.begin(), made.out.end(), '\n'), 1);
}

TEST(PackVolumes, EveryVolumeKeepsToItsSizeAndTheSetIsNamedInOrder) {
  TempFolder work;
  makeSampleTree(work.path("app"));
  // With -m0 nothing is compressed, so the volumes carry the full 484010 bytes of file data.
  ASSERT_EQ(runVok(work, work.path(""), "a -q -m0 -v 16k out.vok app").code, 0);
  int volumes = 0;
  // Counts volumes from part1 upward, stopping at the first number with no file.
  for (; fs::exists(work.path("out.part" + std::to_string(volumes + 1) + ".vok")); volumes++)
    EXPECT_LE(fs::file_size(work.path("out.part" + std::to_string(volumes + 1) + ".vok")), 16384u);
  // 484010 bytes at no more than 16384 per volume need at least 30 volumes (484010 / 16384 ≈
  // 29.5).
  EXPECT_GE(volumes, 30);  // about 460 KiB stored
  // Once the set needs more than one volume, no file keeps the plain given name.
  EXPECT_FALSE(fs::exists(work.path("out.vok")));

  TempFolder old;
  makeSampleTree(old.path("app"));
  // At 64k, 484010 / 65536 ≈ 7.4, so at least eight volumes: out.vok followed by out.v00 through
  // at least out.v06, which is why v05 must exist.
  ASSERT_EQ(runVok(old, old.path(""), "a -q -m0 -v 64k --old-volume-names out.vok app").code, 0);
  EXPECT_TRUE(fs::exists(old.path("out.vok")));
  EXPECT_TRUE(fs::exists(old.path("out.v00")));
  EXPECT_TRUE(fs::exists(old.path("out.v05")));
  EXPECT_LE(fs::file_size(old.path("out.v00")), 65536u);
}

TEST(PackVolumes, ASetThatFitsInOneVolumeKeepsTheGivenName) {
  TempFolder work;
  writeFile(work.path("small/a.txt"), "small\n");
  // A 1m limit holds one small file with room to spare, so no part1 name is used.
  ASSERT_EQ(runVok(work, work.path(""), "a -q -v 1m out.vok small").code, 0);
  EXPECT_TRUE(fs::exists(work.path("out.vok")));
  EXPECT_FALSE(fs::exists(work.path("out.part1.vok")));
  EXPECT_EQ(runVok(work, work.path(""), "t -q out.vok").code, 0);
}

TEST(PackEncryption, WrongOrMissingPasswordsDoNotExtract) {
  TempFolder work;
  makeSampleTree(work.path("app"));
  ASSERT_EQ(runVok(work, work.path(""), "a -q -pright out.vok app").code, 0);
  // A wrong password ends the test with exit code 3.
  EXPECT_EQ(runVok(work, work.path(""), "t -q -pwrong out.vok").code, 3);
  // Headers encrypted: without the password not even the names show.
  ASSERT_EQ(runVok(work, work.path(""), "a -q -pright --encrypt-headers hidden.vok app").code, 0);
  // Listing needs the headers, so without a password it fails.
  const RunResult listed = runVok(work, work.path(""), "l hidden.vok");
  EXPECT_NE(listed.code, 0);
  EXPECT_EQ(listed.out.find("readme.txt"), std::string::npos);
  // The raw archive bytes must not contain the name in plain form.
  EXPECT_EQ(readText(work.path("hidden.vok")).find("readme"), std::string::npos);
  // The long form --password= is accepted where -p is.
  EXPECT_EQ(runVok(work, work.path(""), "t -q --password=right hidden.vok").code, 0);
}

TEST(PackEncryption, PasswordFromAPipeWhenNoneIsGiven) {
  TempFolder work;
  makeSampleTree(work.path("app"));
  writeFile(work.path("password.txt"), "piped secret\n");
  // password.txt becomes standard input; -p with no text after it takes the password from there.
  // The next line shows the trailing newline is not part of it.
  ASSERT_EQ(runVok(work, work.path(""), "a -q -p out.vok app", work.path("password.txt")).code, 0);
  EXPECT_EQ(runVok(work, work.path(""), "t -q '-ppiped secret' out.vok").code, 0);
  // -p alone reads the password the same way for the reading commands.
  EXPECT_EQ(runVok(work, work.path(""), "x -q -p -o ex out.vok", work.path("password.txt")).code, 0);
  EXPECT_EQ(treeOf(work.path("app")), treeOf(work.path("ex/app")));
  writeFile(work.path("nothing.txt"), "");
  // An empty input gives no password: exit code 2, and no archive is left.
  const RunResult none = runVok(work, work.path(""), "a -q -p none.vok app", work.path("nothing.txt"));
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("no password"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(work.path("none.vok")));
}

TEST(PackComment, TheCommentFileBecomesTheArchiveComment) {
  TempFolder work;
  makeSampleTree(work.path("app"));
  // The comment file holds non-ASCII UTF-8 bytes; the listing must show them unchanged.
  writeFile(work.path("comment.txt"), "Title=Comment test\nText=\"\xC3\xBC\"\n");
  ASSERT_EQ(runVok(work, work.path(""), "a -q -z comment.txt out.vok app").code, 0);
  const RunResult listed = runVok(work, work.path(""), "l out.vok");
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.out.find("Title=Comment test\nText=\"\xC3\xBC\""), std::string::npos) << listed.out;
}

// UTF-8 text (with or without its mark) and UTF-16 with its mark are stored
// as UTF-16, which the installer turns into the ANSI code page of the
// system it runs on; other text goes in byte for byte.
TEST(PackComment, TextBeyondAsciiIsStoredAsUtf16) {
  struct Case {
    const char* name;
    std::string file;
    std::string stored;  // what the archive holds
  };
  // The explicit length 10 is needed because the literal holds zero bytes, which would end a plain
  // C-string constructor early.
  const std::string utf16 = std::string("T\0i\0=\0\xFC\0\n\0", 10);
  // The first three rows all expect the same stored bytes, with any mark removed. The last two
  // expect the file's bytes unchanged.
  const std::vector<Case> cases = {
      {"utf8", "Ti=\xC3\xBC\n", utf16},
      {"utf8 with mark", "\xEF\xBB\xBFTi=\xC3\xBC\n", utf16},
      {"utf16 with mark", "\xFF\xFE" + utf16, utf16},
      {"ascii", "Title=plain\n", "Title=plain\n"},
      {"latin-1 bytes", "Ti=\xFC\xE9!\n", "Ti=\xFC\xE9!\n"},
  };
  for (const Case& item : cases) {
    TempFolder work;
    writeFile(work.path("in/a.txt"), "a");
    writeFile(work.path("comment.txt"), item.file);
    ASSERT_EQ(runVok(work, work.path(""), "a -q -m0 -z comment.txt out.vok in").code, 0) << item.name;
    // The search runs over the raw archive bytes, so it finds the comment only if it is stored in
    // exactly this form.
    EXPECT_NE(readText(work.path("out.vok")).find(item.stored), std::string::npos) << item.name;
    // Only comments that were converted are listed: the listing must turn the stored UTF-16 back
    // into the UTF-8 bytes of the first case.
    if (item.stored == utf16) {
      const RunResult listed = runVok(work, work.path(""), "l out.vok");
      EXPECT_NE(listed.out.find("Ti=\xC3\xBC"), std::string::npos) << item.name << ": " << listed.out;
    }
  }
}

}  // namespace
#endif
