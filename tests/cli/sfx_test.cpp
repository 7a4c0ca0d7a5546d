// `vok sfx`: the stub image, then the archive with the script as its
// comment; volumes continue from the installer's name.
#ifndef _WIN32
#include <gtest/gtest.h>

#include "cli/vok_runner.h"

namespace {

namespace fs = std::filesystem;

// The script passed with --script. The first test finds its title line when listing the finished
// installer, where it shows as the archive's comment.
const char* kScript = "Title=Installer test\nSilent=1\n";

// Gives each work folder the same inputs: an app tree with a text file, a binary and an empty logs
// folder, the script, and two fake stub images of 40002 and 20002 bytes ("MZ" plus random bytes).
// The 40002 reappears in the refusal message below.
void prepare(const TempFolder& work) {
  writeFile(work.path("app/readme.txt"), textLike(50000, 11));
  writeFile(work.path("app/bin/app.exe"), randomBytes(30000, 12));
  fs::create_directories(work.path("app/logs"));
  writeFile(work.path("setup.txt"), kScript);
  // Any image will do for the reading side: the archive is found by its
  // marker behind it.
  writeFile(work.path("stub.exe"), "MZ" + randomBytes(40000, 13));
  // Only the admin test picks this image, through VOK_SFX_ADMIN_STUB. Its different size and seed
  // let that test tell it apart from stub.exe by prefix.
  writeFile(work.path("admin.exe"), "MZ" + randomBytes(20000, 14));
}

TEST(PackSfx, TheInstallerIsTheStubFollowedByTheArchive) {
  TempFolder work;
  prepare(work);
  const RunResult made = runVok(work, work.path(""), "sfx --stub stub.exe --script setup.txt out.exe app");
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("out.exe"), std::string::npos) << made.out;
  const std::string installer = readText(work.path("out.exe"));
  const std::string stub = readText(work.path("stub.exe"));
  EXPECT_EQ(installer.substr(0, stub.size()), stub);
  // "Vok!" right at the stub's length shows that nothing is put between the stub and the archive.
  EXPECT_EQ(installer.substr(stub.size(), 4), "Vok!");
  const RunResult listed = runVok(work, work.path(""), "l out.exe");
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.out.find("Title=Installer test"), std::string::npos) << listed.out;
  ASSERT_EQ(runVok(work, work.path(""), "x -q -y -o ex out.exe").code, 0);
  EXPECT_EQ(treeOf(work.path("app")), treeOf(work.path("ex/app")));
}

TEST(PackSfx, AdminPicksTheAdministratorStub) {
  TempFolder work;
  prepare(work);
  // The trailing space separates the assignment from the command, because runVok pastes the prefix
  // directly before the tool's path. The variable then holds for this one run only.
  const std::string environment = "VOK_SFX_ADMIN_STUB=" + shellQuote(work.path("admin.exe")) + " ";
  const RunResult made = runVok(work, work.path(""), "sfx -q --admin out.exe app", "/dev/null", environment);
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string admin = readText(work.path("admin.exe"));
  EXPECT_EQ(readText(work.path("out.exe")).substr(0, admin.size()), admin);
  const RunResult missing =
      runVok(work, work.path(""), "sfx -q --admin out2.exe app", "/dev/null", "VOK_SFX_ADMIN_STUB=/nonexistent ");
  // When the named stub does not exist, the run ends with code 6 and leaves no partial installer
  // behind.
  EXPECT_EQ(missing.code, 6);
  EXPECT_FALSE(fs::exists(work.path("out2.exe")));
}

TEST(PackSfx, VolumesFollowTheInstallersName) {
  TempFolder work;
  prepare(work);
  // -m0 stores without packing, so 80000 bytes of files behind a 40002-byte stub cannot fit one
  // 48k volume. The first volume keeps the installer's .exe with a part number, and later ones
  // take .vok.
  ASSERT_EQ(runVok(work, work.path(""), "sfx -q -m0 -v 48k --stub stub.exe --script setup.txt out.exe app").code, 0);
  EXPECT_TRUE(fs::exists(work.path("out.part1.exe")));
  EXPECT_TRUE(fs::exists(work.path("out.part2.vok")));
  ASSERT_EQ(runVok(work, work.path(""), "x -q -y -o ex out.part1.exe").code, 0);
  EXPECT_EQ(treeOf(work.path("app")), treeOf(work.path("ex/app")));

  TempFolder old;
  prepare(old);
  // With the old naming, the first volume keeps the installer's plain name, and the next one is
  // out.v00.
  ASSERT_EQ(runVok(old, old.path(""), "sfx -q -m0 -v 48k --old-volume-names --stub stub.exe out.exe app").code, 0);
  EXPECT_TRUE(fs::exists(old.path("out.exe")));
  EXPECT_TRUE(fs::exists(old.path("out.v00")));
  ASSERT_EQ(runVok(old, old.path(""), "x -q -y -o ex out.exe").code, 0);
  EXPECT_EQ(treeOf(old.path("app")), treeOf(old.path("ex/app")));
}

TEST(PackSfx, AStubLargerThanAVolumeIsRefused) {
  TempFolder work;
  prepare(work);
  const RunResult made = runVok(work, work.path(""), "sfx -q -v 8k --stub stub.exe out.exe app");
  EXPECT_EQ(made.code, 2);
  // A volume smaller than the stub ends with code 2 and names the stub's size. Neither the
  // single-file name nor the first-volume name is created.
  EXPECT_NE(made.err.find("cannot hold the 40002-byte stub"), std::string::npos) << made.err;
  EXPECT_FALSE(fs::exists(work.path("out.exe")));
  EXPECT_FALSE(fs::exists(work.path("out.part1.exe")));
}

// The script must be in the first volume, ahead of every file.
TEST(PackSfx, AScriptLargerThanAVolumeIsRefused) {
  TempFolder work;
  prepare(work);
  // The braced text block holds 70000 bytes, more than a 64k volume, so the comment cannot fit in
  // the first volume; the error names the CMT block.
  writeFile(work.path("long.txt"), "Title=Long\nText\n{\n" + textLike(70000, 15) + "\n}\n");
  const RunResult made = runVok(work, work.path(""), "sfx -q -v 64k --stub stub.exe --script long.txt out.exe app");
  EXPECT_EQ(made.code, 2);
  EXPECT_NE(made.err.find("the CMT block"), std::string::npos) << made.err;
  EXPECT_FALSE(fs::exists(work.path("out.part1.exe")));
}

}  // namespace
#endif
