// Names the file system takes only with help: Unicode names, forbidden
// characters, colons that would name a stream of another file, and names
// of devices.
#include <gtest/gtest.h>

#include "common/device_names.h"
#include "extract/file_system.h"
#include "extractor_fixture.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

namespace {

using ExtractNames = ExtractorTest;

FileEntry unicodeFile(const std::string& oemName, const std::u16string& name, const std::string& content) {
  FileEntry entry = storedFile(oemName, content);
  entry.unicodeName = name;
  return entry;
}

std::vector<uint8_t> archiveOf(const std::vector<FileEntry>& entries) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  for (const FileEntry& entry : entries) writer.file(entry);
  writer.endBlock();
  return writer.bytes();
}

TEST_F(ExtractNames, UnicodeNamesOnDisk) {
  const std::u16string accented = u"d\u00e9j\u00e0 vu.txt";
  const std::u16string cyrillic = u"\u0444\u0430\u0439\u043b\\\u0434\u0430\u043d\u043d\u044b\u0435.txt";
  const std::u16string climbing = u"..\\..\\\u65e5\u672c.txt";
  FileEntry utf8 = unicodeFile("utf8.txt", u"\u00fcber.txt", "utf8");
  utf8.unicodeForm = UnicodeForm::kUtf8;
  EXPECT_EQ(extractBytes(archiveOf({unicodeFile("deja vu.txt", accented, "accented"),
                                    unicodeFile("????\\??????.txt", cyrillic, "cyrillic"),
                                    unicodeFile("..\\..\\??.txt", climbing, "climbing"), utf8})),
            0);
  EXPECT_EQ(contentsOf(inDest(accented)), "accented");
  EXPECT_EQ(contentsOf(inDest(cyrillic)), "cyrillic");
  EXPECT_EQ(contentsOf(inDest(std::u16string(u"\u65e5\u672c.txt"))), "climbing");
  EXPECT_EQ(contentsOf(inDest(std::u16string(u"\u00fcber.txt"))), "utf8");
  EXPECT_EQ(destEntries().size(), 5u);
  EXPECT_TRUE(strayEntries().empty());
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(ExtractNames, ForbiddenCharactersAreRepairedAfterTheError) {
  EXPECT_EQ(extractBytes(storedArchive({{"what?.txt", "q"}, {"a<b>|\"c*.txt", "many"}, {"fine.txt", "f"}})),
            kExitCannotCreate);
  EXPECT_EQ(destContents("what_.txt"), "q");
  EXPECT_EQ(destContents("a_b___c_.txt"), "many");
  EXPECT_EQ(destContents("fine.txt"), "f");
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Cannot create what?.txt", "Cannot create a<b>|\"c*.txt"}));
  EXPECT_EQ(destEntries().size(), 3u);
}

TEST_F(ExtractNames, ColonsNeverReachAnotherFilesStream) {
  // The 8-bit name, the Unicode name, and a Unicode name whose 8-bit twin
  // looks harmless: none may write a stream of a.txt.
  EXPECT_EQ(extractBytes(archiveOf({storedFile("a.txt", "host"), storedFile("a.txt:x", "hidden8"),
                                    unicodeFile("a.txt:y", u"a.txt:y", "hiddenW"),
                                    unicodeFile("b.txt", u"a.txt:z", "twin")})),
            kExitCannotCreate);
  EXPECT_EQ(destContents("a.txt"), "host");
  EXPECT_EQ(destContents("a.txt_x"), "hidden8");
  EXPECT_EQ(destContents("a.txt_y"), "hiddenW");
  EXPECT_EQ(destContents("b.txt"), "twin");
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"a.txt", "a.txt_x", "a.txt_y", "b.txt"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Cannot create a.txt:x", "Cannot create a.txt:y"}));
  // A folder named with a colon is not created at all.
  ui = ExtractFrontEnd();
  clearDestination();
  writeDest("dd", "host");
  EXPECT_EQ(extractBytes(storedArchive({{"dd:s/", ""}})), kExitCannotCreate);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"dd"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Cannot create folder dd:s"}));
}

TEST_F(ExtractNames, DeviceOutputEndsTheRunWithAWriteError) {
#ifndef _WIN32
  GTEST_SKIP() << "device names are plain file names here";
#endif
  // The device "exists" for the system, so the prompt is passed first.
  ui.replaceAnswer = kReplaceYes;
  writeArchive("test.vok", storedArchive({{"NUL", "to the device"}}));
  EXPECT_EXIT(extract("test.vok"), testing::ExitedWithCode(kExitWriteError), "");
}

// The front end's name hook sees every selected entry before anything is
// made under its name, in both forms, and what it writes is what gets
// created: here the renaming of device names the Windows vok x uses.
TEST_F(ExtractNames, AdjustedNamesAreTheOnesCreated) {
  adjustNames = [](char* name8, WideChar* nameW) {
    renameDeviceComponents(name8);
    renameDeviceComponents(nameW);
  };
  EXPECT_EQ(extractBytes(archiveOf({storedFile("aux.c", "a"), directoryEntry("CON"),
                                    storedFile("CON\\nul.txt", "n"), unicodeFile("lpt1 .log", u"lpt1 .log", "w"),
                                    storedFile("src\\com9.h", "h"), storedFile("plain.txt", "p")})),
            0);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"_CON/", "_CON/_nul.txt", "_aux.c", "_lpt1 .log", "plain.txt",
                                                     "src/", "src/_com9.h"}));
  EXPECT_EQ(destContents("_aux.c"), "a");
  EXPECT_EQ(destContents("_CON/_nul.txt"), "n");
  EXPECT_EQ(destContents("_lpt1 .log"), "w");
  EXPECT_TRUE(ui.errors.empty());
}

}  // namespace
