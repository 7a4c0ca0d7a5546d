// The extraction walk over stored files and folders: names made safe, the
// CRC verdict, times and attributes, counters and the warning when nothing
// was extracted.
#include <gtest/gtest.h>

#include "archive/time_conversion.h"
#include "extract/file_finder.h"
#include "extract/file_system.h"
#include "extractor_fixture.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

namespace {

using ExtractStored = ExtractorTest;

TEST_F(ExtractStored, FilesAndFoldersWithTheirContents) {
  // The "dir/" item lands as a folder holding "dir\\a.txt". The front end reports each entry as
  // archived, with the folder's trailing slash dropped, and both the folder and the empty file
  // count toward the four.
  EXPECT_EQ(extractBytes(storedArchive({{"dir/", ""}, {"dir\\a.txt", "alpha"}, {"b.txt", "beta"}, {"empty", ""}})), 0);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"b.txt", "dir/", "dir/a.txt", "empty"}));
  EXPECT_EQ(destContents("dir/a.txt"), "alpha");
  EXPECT_EQ(destContents("b.txt"), "beta");
  EXPECT_EQ(destContents("empty"), "");
  EXPECT_EQ(extractedCount, 4);
  EXPECT_EQ(ui.startedFiles, (std::vector<std::string>{"dir", "dir\\a.txt", "b.txt", "empty"}));
  EXPECT_TRUE(ui.errors.empty());
}

// Each entry's contents are its own archived name, so reading the file at the expected place shows
// which entry landed there. Drive letters, server and share prefixes, leading separators, "."
// steps and parent steps that would climb out are all dropped, and "a\\..\\b" collapses to "b".
TEST_F(ExtractStored, UnsafeNamesLandInsideTheDestination) {
  const struct {
    const char* archived;
    const char* landsAt;  // empty: nothing is created
  } cases[] = {
      {"..\\..\\x\\y.txt", "x/y.txt"},
      {"C:\\dir\\f", "dir/f"},
      {"\\\\server\\share\\g", "g"},
      {"a\\..\\b", "b"},
      {"\\rooted.txt", "rooted.txt"},
      {".\\.\\dot.txt", "dot.txt"},
      {"C:..\\cd.txt", "cd.txt"},
      {"../../slash/up.txt", "slash/up.txt"},
      {"x\\..\\..\\..\\..\\deep.txt", "deep.txt"},
  };
  std::vector<StoredItem> items;
  for (const auto& c : cases) items.push_back({c.archived, c.archived});
  EXPECT_EQ(extractBytes(storedArchive(items)), 0);
  for (const auto& c : cases) EXPECT_EQ(destContents(c.landsAt), c.archived) << c.archived;
  // The message after << is evaluated only when the check fails, that is, only when the list is
  // not empty, so front() has an entry to return.
  EXPECT_TRUE(strayEntries().empty()) << strayEntries().front();
}

// A name made only of dots leaves nothing to create. That entry fails with kExitCannotCreate, yet
// the walk goes on and ok.txt is still written.
TEST_F(ExtractStored, NameOfOnlyDotsCannotBeCreated) {
  EXPECT_EQ(extractBytes(storedArchive({{"..", "x"}, {"ok.txt", "ok"}})), kExitCannotCreate);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"ok.txt"}));
  EXPECT_TRUE(strayEntries().empty());
}

// The stored checksum is overwritten so it no longer agrees with "contents". The extracted file is
// not left behind, one CRC message names it, the exit code becomes kExitDamaged, and the next file
// is still extracted.
TEST_F(ExtractStored, CrcFailureDeletesTheFileAndRecordsDamage) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  FileEntry bad = storedFile("bad.txt", "contents");
  bad.dataCrc = 0x12345678;
  writer.file(bad);
  writer.file(storedFile("good.txt", "fine"));
  writer.endBlock();
  EXPECT_EQ(extractBytes(writer.bytes()), kExitDamaged);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"good.txt"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"CRC failed in bad.txt"}));
}

// The modification times of a file and of a folder must come back with their sub-second fraction.
// With 0x21, ro.txt keeps the read-only bit and still gets its contents, while unix.txt, whose
// attributes come from another host system, ends up without that bit.
TEST_F(ExtractStored, TimesWithFractionsAndAttributes) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  TimeRecord time;
  time.year = 2019;
  time.month = 3;
  time.day = 7;
  time.hour = 2;
  time.minute = 0;
  time.second = 3;
  time.fraction = 1234567;
  FileEntry file = storedFile("timed.txt", "t");
  setModifiedTime(file, time);
  writer.file(file);
  FileEntry readOnly = storedFile("ro.txt", "r");
  readOnly.attributes = 0x21;
  writer.file(readOnly);
  FileEntry folder = directoryEntry("folder");
  setModifiedTime(folder, time);
  writer.file(folder);
  FileEntry unixFile = storedFile("unix.txt", "u");
  unixFile.hostSystem = 3;
  unixFile.attributes = 0x81A4;  // rw-r--r-- as another system keeps it
  writer.file(unixFile);
  writer.endBlock();
  ASSERT_EQ(extractBytes(writer.bytes()), 0);

  FoundFile found;
  ASSERT_TRUE(findOne("timed.txt", nullptr, &found));
  EXPECT_EQ(found.modified.year, 2019u);
  EXPECT_EQ(found.modified.hour, 2u);
  EXPECT_EQ(found.modified.second, 3u);
  EXPECT_EQ(found.modified.fraction, 1234567u);
  ASSERT_TRUE(findOne("folder", nullptr, &found));
  EXPECT_EQ(found.modified.second, 3u);
  EXPECT_EQ(found.modified.fraction, 1234567u);
  EXPECT_EQ(getAttributes("ro.txt", nullptr) & 0x01, 0x01u);
  EXPECT_EQ(getAttributes("unix.txt", nullptr) & 0x01, 0u);
  EXPECT_EQ(destContents("ro.txt"), "r");
}

// Files whose names start with "__vok_" in either letter case, even inside a folder, are skipped
// without being reported. An empty archive and bytes that are no archive also end with a warning,
// but an archive holding only folders succeeds.
TEST_F(ExtractStored, NothingExtractedIsAWarning) {
  struct Case {
    const char* title;
    std::vector<uint8_t> bytes;
    int code;
  };
  const Case cases[] = {
      {"installer's own files only", storedArchive({{"__vok_script.txt", "x"}, {"dir\\__VOK_other", "y"}}), kExitWarning},
      {"no files at all", storedArchive({}), kExitWarning},
      {"only folders", storedArchive({{"f1/", ""}, {"f2/", ""}}), kExitSuccess},
      {"not an archive", bytesOf("this is not an archive at all"), kExitWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Each case gets a fresh front end and an empty destination, so nothing from an earlier case
    // can leak into the next.
    ui = ExtractFrontEnd();
    clearDestination();
    EXPECT_EQ(extractBytes(c.bytes), c.code);
    EXPECT_TRUE(ui.errors.empty());
    // Entries are reported as started exactly when the result is success.
    EXPECT_TRUE(ui.startedFiles.empty() == (c.code != kExitSuccess));
  }
  // A program file without an archive: nothing, and no warning for its name.
  writeArchive("setup.exe", bytesOf("MZ no archive here"));
  EXPECT_EQ(extract("setup.exe"), kExitWarning);
  EXPECT_EQ(extract("missing.vok"), kExitOpenError);
  // The last front end from the loop holds no errors and setup.exe adds none, so the single error
  // comes from failing to open missing.vok.
  EXPECT_EQ(ui.errors.size(), 1u);
}

TEST_F(ExtractStored, AuthenticityBlockStopsTheWalk) {
  for (int variant = 0; variant < 3; variant++) {
    SCOPED_TRACE(variant);
    clearDestination();
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    writer.file(storedFile("first.txt", "1"));
    if (variant < 2) {
      OtherBlock signature;
      signature.type = variant == 0 ? kBlockAuthenticity : kBlockAuthenticity2;
      signature.flags = kFlagLongBlock;
      signature.data = {1, 2, 3};
      writer.block(signature);
    } else {
      writer.subBlock(namedSubBlock("AV", {1, 2, 3}));
    }
    writer.file(storedFile("second.txt", "2"));
    writer.endBlock();
    EXPECT_EQ(extractBytes(writer.bytes()), 0);
    EXPECT_EQ(destEntries(), (std::vector<std::string>{"first.txt"}));
  }
}

// A plain file already holds the folder's name. Answering yes replaces it with the folder and its
// contents; answering no keeps the file, reports the folder and gives kExitCannotCreate.
TEST_F(ExtractStored, FolderWhereAFileStands) {
  for (int answer : {kReplaceYes, kReplaceNo}) {
    SCOPED_TRACE(static_cast<char>(answer));
    clearDestination();
    writeDest("thing", "file in the way");
    ui = ExtractFrontEnd();
    ui.replaceAnswer = answer;
    const int code = extractBytes(storedArchive({{"thing/", ""}, {"thing\\inner.txt", "in"}}));
    if (answer == kReplaceYes) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(destContents("thing/inner.txt"), "in");
    } else {
      EXPECT_EQ(code, kExitCannotCreate);
      EXPECT_EQ(destContents("thing"), "file in the way");
      EXPECT_EQ(ui.errors.front(), "Cannot create folder thing");
    }
  }
}

// A rename target is cleaned like an archived name, so a path that climbs out still lands as
// escape.txt inside the destination. Declining leaves the only file unextracted and ends with
// kExitWarning.
TEST_F(ExtractStored, ExistingFilesAndEachReplaceAnswer) {
  const struct {
    int answer;
    const char* rename;
    const char* file;      // where the new contents land
    const char* existing;  // contents of old.txt afterwards
    int code;
  } cases[] = {
      {kReplaceYes, "", "old.txt", "new", 0},
      {kReplaceNo, "", nullptr, "old", kExitWarning},
      {kReplaceRenamed, "renamed.txt", "renamed.txt", "old", 0},
      {kReplaceRenamed, "..\\..\\..\\..\\..\\escape.txt", "escape.txt", "old", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rename);
    clearDestination();
    writeDest("old.txt", "old");
    ui = ExtractFrontEnd();
    ui.replaceAnswer = c.answer;
    ui.renameTo = c.rename;
    EXPECT_EQ(extractBytes(storedArchive({{"old.txt", "new"}})), c.code);
    EXPECT_EQ(destContents("old.txt"), c.existing);
    if (c.file != nullptr) EXPECT_EQ(destContents(c.file), "new");
    EXPECT_TRUE(strayEntries().empty());
  }
}

// Cancel ends the whole process with code 255, so the call runs as a death test in a child
// process. The file on disk must still hold its old contents afterwards.
TEST_F(ExtractStored, CancelAtTheReplacePromptEndsTheProcess) {
  writeDest("old.txt", "old");
  ui.replaceAnswer = kReplaceCancel;
  writeArchive("test.vok", storedArchive({{"new.txt", "n"}, {"old.txt", "new"}}));
  EXPECT_EXIT(extract("test.vok"), testing::ExitedWithCode(255), "");
  EXPECT_EQ(destContents("old.txt"), "old");
}

}  // namespace

namespace {

// Extractor is driven directly here, with the shared error state reset and this front end
// installed. The 'T' command checks every entry's CRC and reports the damaged one with the same
// message as extraction, yet writes nothing into the destination.
TEST_F(ExtractStored, TestCommandChecksEveryFileAndWritesNothing) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  writer.file(directoryEntry("dir"));
  writer.file(storedFile("dir\\good.txt", "good"));
  FileEntry bad = storedFile("bad.txt", "bad");
  bad.dataCrc = 7;
  writer.file(bad);
  writer.endBlock();
  writeArchive("test.vok", writer.bytes());

  errorState().reset();
  ExtractOptions options;
  options.command = 'T';
  options.fileMasks.add("*");
  options.archiveNames.add(archivePath("test.vok").c_str());
  ScopedFrontEnd scoped(&ui);
  auto extractor = std::make_unique<Extractor>();
  extractor->run(options);
  EXPECT_EQ(errorState().code(), kExitDamaged);
  EXPECT_EQ(extractor->extractedCount, 2);
  EXPECT_TRUE(destEntries().empty());
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"CRC failed in bad.txt"}));
}

}  // namespace
