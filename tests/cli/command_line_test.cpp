// Bad command lines of `vok a` and `vok sfx`: each gets a message that
// says what is wrong and the fatal-error exit code, and writes nothing.
#ifndef _WIN32
#include <gtest/gtest.h>

#include "cli/vok_runner.h"
#include "common/resource_limits.h"

namespace {

namespace fs = std::filesystem;

// One bad command line: `name` becomes the test's name suffix, `arguments` is the command line,
// and `code` is the expected exit code.
struct BadLine {
  const char* name;
  const char* arguments;
  int code;
  const char* message;  // part of what vok prints on standard error
};

class PackCommandLine : public testing::TestWithParam<BadLine> {};

// Each line runs in a fresh folder holding an input file, a script and a fake stub, so only the
// option under test is wrong.
TEST_P(PackCommandLine, SaysWhatIsWrongAndWritesNothing) {
  const BadLine& line = GetParam();
  TempFolder work;
  writeFile(work.path("in/file.txt"), "content\n");
  writeFile(work.path("script.txt"), "Title=x\n");
  writeFile(work.path("stub.exe"), "MZ not really a stub");
  const RunResult result = runVok(work, work.path(""), line.arguments);
  EXPECT_EQ(result.code, line.code) << result.err;
  EXPECT_NE(result.err.find(line.message), std::string::npos) << "stderr: " << result.err;
  // Neither possible output may exist afterwards.
  EXPECT_FALSE(fs::exists(work.path("out.vok")));
  EXPECT_FALSE(fs::exists(work.path("out.exe")));
  // Nor may any leftover whose name contains "partial"; only the folder's top level is scanned.
  for (const auto& item : fs::directory_iterator(work.path("")))
    EXPECT_EQ(item.path().string().find("partial"), std::string::npos) << item.path();
}

// Exit code 2 marks a wrong command line, 6 an input that cannot be read, and 9 an output that
// cannot be created. The last argument names each instance after BadLine::name, for example
// Cases/PackCommandLine.SaysWhatIsWrongAndWritesNothing/NoArchive.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackCommandLine,
    testing::Values(
        BadLine{"UnknownOption", "a --fast out.vok in", 2, "unknown option '--fast'"},
        BadLine{"NoArchive", "a", 2, "no ARCHIVE given"},
        BadLine{"NoPaths", "a out.vok", 2, "no files or folders to add"},
        BadLine{"NoOutputExe", "sfx --stub stub.exe", 2, "no OUTPUT.exe given"},
        BadLine{"LevelTooHigh", "a -m6 out.vok in", 2, "-m0 (store) to -m5"},
        BadLine{"LevelNotANumber", "a --level x out.vok in", 2, "0 (store) to 5"},
        BadLine{"LevelMissing", "a out.vok in --level", 2, "--level needs a value"},
        BadLine{"BadMethod", "a --method zip out.vok in", 2, "lz, ppmd or auto"},
        BadLine{"BadFilter", "a --filters x64 out.vok in", 2, "the filters are auto, none, x86 or delta"},
        BadLine{"FilterMissing", "a out.vok in --filters", 2, "--filters needs a value"},
        BadLine{"BadSize", "a -v 10q out.vok in", 2, "'10q' is not a size"},
        BadLine{"ZeroSize", "a --volume-size=0 out.vok in", 2, "'0' is not a size"},
        BadLine{"TinyVolume", "a -v 100 out.vok in", 2, "at least 4096 bytes"},
        BadLine{"NoThreads", "a -T0 out.vok in", 2, "the thread count is 1 to 64"},
        BadLine{"ThreadsNotANumber", "a --threads two out.vok in", 2, "--threads two: the thread count"},
        BadLine{"NegativeThreads", "a --threads=-2 out.vok in", 2, "the thread count is 1 to 64"},
        BadLine{"TooManyThreads", "a -T 65 out.vok in", 2, "the thread count is 1 to 64"},
        BadLine{"OldNamesWithoutVolumes", "a --old-volume-names out.vok in", 2, "give a volume size"},
        BadLine{"SolidStored", "a -s -m0 out.vok in", 2, "cannot be made with -m0"},
        BadLine{"EmptyPassword", "a --password= out.vok in", 2, "the password is empty"},
        BadLine{"PasswordNotGiven", "a -p out.vok in", 2, "no password given"},
        // -p alone asks; the next argument is never the password.
        BadLine{"PasswordAsNextArgument", "a -p secret out.vok in", 2, "give it as -pPASS or --password=PASS"},
        BadLine{"SfxPasswordNotGiven", "sfx --stub stub.exe -p out.exe in", 2, "no password given"},
        BadLine{"SfxBarePasswordBeforeOutput", "sfx --stub stub.exe -p out.exe", 2, "-p takes no separate value"},
        BadLine{"LongPassword",
                "a -p0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
                "123456789012345678901234567890123456789 out.vok in",
                2, "longer than 127 bytes"},
        BadLine{"CommentMissing", "a -z nowhere.txt out.vok in", 6, "cannot read the comment nowhere.txt"},
        BadLine{"InputMissing", "a out.vok in missing", 6, "missing: no such file or folder"},
        BadLine{"ScriptAndComment", "sfx --stub stub.exe --script script.txt -z script.txt out.exe in", 2,
                "--script and --comment"},
        BadLine{"AdminAndStub", "sfx --admin --stub stub.exe out.exe in", 2, "--admin and --stub"},
        BadLine{"IconNotAnIcon", "sfx --stub stub.exe --icon script.txt out.exe in", 2, "not an icon file"},
        BadLine{"IconMissing", "sfx --stub stub.exe --icon none.ico out.exe in", 6, "cannot read the icon none.ico"},
        BadLine{"VersionNotFourNumbers", "sfx --stub stub.exe --version-info FileVersion=2.5 out.exe in", 2,
                "FileVersion '2.5' is not four numbers"},
        BadLine{"VersionPartTooLarge", "sfx --stub stub.exe --version-info ProductVersion=1.2.3.65536 out.exe in", 2,
                "is not four numbers"},
        BadLine{"VersionUnknownKey", "sfx --stub stub.exe --version-info Author=me out.exe in", 2,
                "unknown key 'Author'"},
        BadLine{"VersionNotKeyValue", "sfx --stub stub.exe --version-info ProductName out.exe in", 2,
                "is not KEY=VALUE"},
        BadLine{"VersionNotUtf8", "sfx --stub stub.exe --version-info \"ProductName=$(printf '\\377')\" out.exe in", 2,
                "not UTF-8"},
        BadLine{"StubNotAProgram", "sfx --stub stub.exe --version-info ProductName=x out.exe in", 2,
                "not a Windows program image"},
        BadLine{"IconOnlyForSfx", "a --icon script.txt out.vok in", 2, "unknown option '--icon'"},
        BadLine{"StubMissing", "sfx --stub nostub.exe out.exe in", 6, "cannot read the stub nostub.exe"},
        BadLine{"ScriptMissing", "sfx --stub stub.exe --script none.txt out.exe in", 6, "cannot read the script"},
        BadLine{"ScriptOnlyForSfx", "a --script script.txt out.vok in", 2, "unknown option '--script'"},
        BadLine{"AclOnWindowsOnly", "a --acl out.vok in", 2, "only by the Windows build"},
        BadLine{"ExtractAclOnWindowsOnly", "x --acl out.vok", 2, "restored only by the Windows build"},
        BadLine{"ListHasNoAcl", "l --acl out.vok", 2, "unknown option '--acl'"},
        BadLine{"StreamsOnWindowsOnly", "a --streams out.vok in", 2, "only by the Windows build"},
        BadLine{"OutputFolderMissing", "a nowhere/out.vok in", 9, "cannot create nowhere/out.vok"}),
    [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

// Readers refuse a comment larger than the cap, so the packer does not
// write one.
TEST(PackComment, LargerThanReadersHoldIsRefused) {
  TempFolder work;
  writeFile(work.path("in/file.txt"), "content\n");
  // One byte over kMaxHeldSubBlockData, the same cap past which the sub-block tests expect
  // readSubBlockData to refuse the data.
  writeFile(work.path("big.txt"), std::string(kMaxHeldSubBlockData + 1, 'x'));
  const RunResult result = runVok(work, work.path(""), "a -z big.txt out.vok in");
  // The oversized comment is refused as a wrong command line (2), not as an unreadable file.
  EXPECT_EQ(result.code, 2) << result.err;
  EXPECT_NE(result.err.find("larger than"), std::string::npos) << "stderr: " << result.err;
  EXPECT_FALSE(fs::exists(work.path("out.vok")));
}

class ArchiveCommandLine : public testing::TestWithParam<BadLine> {};

// l, t and x on bad command lines: a message, the fatal-error code, and
// nothing extracted.
TEST_P(ArchiveCommandLine, SaysWhatIsWrongAndDoesNothing) {
  const BadLine& line = GetParam();
  TempFolder work;
  writeFile(work.path("in/file.txt"), "content\n");
  // A password-protected archive is made first and its input folder is then removed, so any "in"
  // folder found afterwards could only come from extraction.
  ASSERT_EQ(runVok(work, work.path(""), "a -q -psecret out.vok in").code, 0);
  fs::remove_all(work.path("in"));
  const RunResult result = runVok(work, work.path(""), line.arguments);
  EXPECT_EQ(result.code, line.code) << result.err;
  EXPECT_NE(result.err.find(line.message), std::string::npos) << "stderr: " << result.err;
  EXPECT_FALSE(fs::exists(work.path("in")));
  // A "secret" entry would mean the password had been taken as a path.
  EXPECT_FALSE(fs::exists(work.path("secret")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveCommandLine,
    testing::Values(
        BadLine{"ExtractPasswordAsNextArgument", "x -p secret out.vok", 2, "-p takes no separate value"},
        BadLine{"TestPasswordAsNextArgument", "t --password secret out.vok", 2, "-p takes no separate value"},
        BadLine{"ListPasswordNotGiven", "l -p out.vok", 2, "no password given"},
        BadLine{"ExtractPasswordNotGiven", "x --password out.vok", 2, "give it as -pPASS or --password=PASS"},
        BadLine{"TestEmptyPassword", "t --password= out.vok", 2, "the password is empty"},
        BadLine{"ExtractLongPassword",
                "x -p0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
                "123456789012345678901234567890123456789 out.vok",
                2, "longer than 127 bytes"},
        BadLine{"TwoArchives", "x out.vok other.vok", 2, "only one archive at a time"},
        BadLine{"UnknownOption", "t --fast out.vok", 2, "unknown option '--fast'"}),
    [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionIsPrintedByBothSpellings) {
  TempFolder work;
  for (const char* option : {"--version", "-V"}) {
    const RunResult result = runVok(work, work.path(""), option);
    EXPECT_EQ(result.code, 0) << option;
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with "vok ".
    EXPECT_EQ(result.out.rfind("vok ", 0), 0u) << option << ": " << result.out;
    EXPECT_NE(result.out.find_first_of("0123456789"), std::string::npos) << result.out;
  }
}

// Both commands find the archive however its name is given: above the
// current folder, or through a link in it (the extraction confines links
// under the current folder, which must not apply to the archive's name).
TEST(CommandLine, ArchiveNamesRelativeToTheCurrentFolder) {
  TempFolder work;
  writeFile(work.path("in/a.txt"), "alpha");
  ASSERT_EQ(runVok(work, work.path(""), "a -q out.vok in").code, 0);
  fs::create_directories(work.path("here"));
  // here/link.vok is a link to the archive one folder up.
  fs::create_symlink(work.path("out.vok"), work.path("here/link.vok"));
  for (const char* name : {"../out.vok", "link.vok"}) {
    // Each name is tried with both testing and extracting, run from inside here/.
    for (const char* command : {"t -q", "x -q -y -o ex"}) {
      SCOPED_TRACE(std::string(command) + " " + name);
      const RunResult result = runVok(work, work.path("here"), std::string(command) + " " + name);
      EXPECT_EQ(result.code, 0) << result.err;
    }
  }
  // The extraction went to here/ex, under the folder vok was run from.
  EXPECT_EQ(readText(work.path("here/ex/in/a.txt")), "alpha");
}

TEST(CommandLine, EveryCommandDescribesThePasswordTheSameWay) {
  TempFolder work;
  for (const char* command : {"a", "sfx", "x", "t", "l"}) {
    const RunResult help = runVok(work, work.path(""), std::string(command) + " --help");
    EXPECT_EQ(help.code, 0) << command;
    // Both spellings of the password option must appear in every command's help.
    EXPECT_NE(help.out.find("-pPASS, --password=PASS"), std::string::npos) << command;
    EXPECT_NE(help.out.find("-p, --password "), std::string::npos) << command;
  }
}

TEST(PackHelp, EachCommandDescribesItsOptions) {
  TempFolder work;
  const RunResult add = runVok(work, work.path(""), "a --help");
  EXPECT_EQ(add.code, 0);
  for (const char* option : {"-m0 .. -m5", "--method", "--solid", "--filters", "--password", "--encrypt-headers",
                             "--volume-size", "--old-volume-names", "--comment", "--exclude", "--quiet", "--threads"})
    EXPECT_NE(add.out.find(option), std::string::npos) << option;
  // -h works as well as --help.
  const RunResult sfx = runVok(work, work.path(""), "sfx -h");
  EXPECT_EQ(sfx.code, 0);
  for (const char* option : {"--script", "--stub", "--admin", "--volume-size"})
    EXPECT_NE(sfx.out.find(option), std::string::npos) << option;
}

TEST(PackCommandLine, ArgumentsAfterDoubleDashArePaths) {
  TempFolder work;
  writeFile(work.path("-odd.txt"), "dash\n");
  // "--" ends the options, so -odd.txt is taken as a path and not as an option.
  const RunResult made = runVok(work, work.path(""), "a -q out.vok -- -odd.txt");
  ASSERT_EQ(made.code, 0) << made.err;
  // The listing shows the file under its own name.
  EXPECT_NE(runVok(work, work.path(""), "l out.vok").out.find("-odd.txt"), std::string::npos);
}

}  // namespace
#endif
