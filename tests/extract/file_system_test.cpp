/*
 * Tests the file-system calls the extractor relies on. Each takes a narrow name and an optional
 * wide one, and uses the wide name whenever it is given. Attributes are Windows-style bit masks;
 * on POSIX the read-only bit shows up as the owner's write permission, which ownerMayWrite reads
 * through std::filesystem. makeFolder reports one of three outcomes, makePath builds the folders
 * of a backslash-separated path, and fullPath turns a relative path into an absolute one.
 */
#include "extract/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/disk_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using FileSystem = TempFolderTest;

bool ownerMayWrite(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// A missing parent reads as kNoAttributes just like a missing entry, and that value never passes
// as a folder.
TEST_F(FileSystem, AttributesTellFilesFoldersAndMissingEntries) {
  writeFile("file.txt", "data");
  fs::create_directory(native("folder"));

  EXPECT_TRUE(fileExists(at("file.txt").c_str(), nullptr));
  EXPECT_TRUE(fileExists(at("folder").c_str(), nullptr));
  EXPECT_FALSE(fileExists(at("missing").c_str(), nullptr));
  EXPECT_EQ(getAttributes(at("missing").c_str(), nullptr), os::kNoAttributes);
  EXPECT_EQ(getAttributes(at("missing\\below").c_str(), nullptr), os::kNoAttributes);

  EXPECT_TRUE(isFolderAttributes(getAttributes(at("folder").c_str(), nullptr)));
  EXPECT_FALSE(isFolderAttributes(getAttributes(at("file.txt").c_str(), nullptr)));
  EXPECT_FALSE(isFolderAttributes(os::kNoAttributes));
  EXPECT_EQ(getAttributes(at("file.txt").c_str(), nullptr) & 0x20, 0x20u);  // archive bit of a plain file

  // The wide name wins when it is given.
  const std::u16string wide = atW(u"folder");
  EXPECT_TRUE(isFolderAttributes(getAttributes("no such name", units(wide))));
}

// Setting 0x21 turns read-only on and clearAttributes turns it off. The delete then succeeds once,
// and a second delete or an attribute change on the gone name returns false.
TEST_F(FileSystem, ReadOnlyComesAndGoesAndThenTheFileCanBeDeleted) {
  writeFile("file.txt", "data");
  const std::string name = at("file.txt");
  ASSERT_TRUE(setAttributes(name.c_str(), nullptr, 0x21));
  EXPECT_EQ(getAttributes(name.c_str(), nullptr) & 0x01, 0x01u);
  EXPECT_FALSE(ownerMayWrite(native("file.txt")));

  ASSERT_TRUE(clearAttributes(name.c_str(), nullptr));
  EXPECT_EQ(getAttributes(name.c_str(), nullptr) & 0x01, 0u);
  EXPECT_TRUE(ownerMayWrite(native("file.txt")));

  EXPECT_TRUE(deleteFile(name.c_str(), nullptr));
  EXPECT_FALSE(fs::exists(native("file.txt")));
  EXPECT_FALSE(deleteFile(name.c_str(), nullptr));
  EXPECT_FALSE(setAttributes(name.c_str(), nullptr, 0));
}

// After close, setAttributes acts on the wide name the file was created under. The read-only bit
// is cleared again before the file is deleted.
TEST_F(FileSystem, DiskFileSetsTheAttributesOfItsOwnName) {
  const std::u16string wide = atW(u"\u00e9t\u00e9.txt");
  {
    DiskFile file;
    ASSERT_TRUE(file.create(nullptr, units(wide)));
    file.write("x", 1);
    ASSERT_TRUE(file.close());
    ASSERT_TRUE(file.setAttributes(0x01));
  }
  EXPECT_EQ(getAttributes(nullptr, units(wide)) & 0x01, 0x01u);
  EXPECT_FALSE(ownerMayWrite(native(u"\u00e9t\u00e9.txt")));
  EXPECT_TRUE(clearAttributes(nullptr, units(wide)));
  EXPECT_TRUE(deleteFile(nullptr, units(wide)));
}

// An existing folder or file at the name gives kFolderFailed, while a missing parent, or a parent
// that is a file, gives kFolderParentMissing. When a wide name is given, it is the one created and
// the narrow "ignored" is not.
TEST_F(FileSystem, MakeFolderTellsCreatedParentMissingAndFailed) {
  writeFile("file", "");
  EXPECT_EQ(makeFolder(at("new").c_str(), nullptr, 0x10), kFolderCreated);
  EXPECT_TRUE(fs::is_directory(native("new")));
  EXPECT_EQ(makeFolder(at("new").c_str(), nullptr, 0x10), kFolderFailed);  // exists already
  EXPECT_EQ(makeFolder(at("missing\\child").c_str(), nullptr, 0x10), kFolderParentMissing);
  EXPECT_EQ(makeFolder(at("file").c_str(), nullptr, 0x10), kFolderFailed);
  EXPECT_EQ(makeFolder(at("file\\below").c_str(), nullptr, 0x10), kFolderParentMissing);

  const std::u16string wide = atW(u"\u00fcber");
  EXPECT_EQ(makeFolder("ignored", units(wide), 0x10), kFolderCreated);
  EXPECT_TRUE(fs::is_directory(native(u"\u00fcber")));
}

// The folder bit is kept whatever else is asked for.
TEST_F(FileSystem, MakeFolderAppliesTheAttributes) {
  ASSERT_EQ(makeFolder(at("hidden").c_str(), nullptr, 0x12), kFolderCreated);
  const uint32_t attributes = getAttributes(at("hidden").c_str(), nullptr);
  EXPECT_TRUE(isFolderAttributes(attributes));
#ifdef _WIN32
  EXPECT_EQ(attributes & 0x02, 0x02u);
#else
  // Only read-only has a POSIX counterpart, and folders keep their write
  // permission so that their contents can be extracted.
  EXPECT_EQ(attributes, 0x10u);
  ASSERT_EQ(makeFolder(at("readonly").c_str(), nullptr, 0x11), kFolderCreated);
  EXPECT_TRUE(ownerMayWrite(native("readonly")));
#endif
}

// With true, the last part is a file name and only its parents are made; with false, every part
// becomes a folder.
TEST_F(FileSystem, MakePathCreatesTheParentsFirst) {
  makePath(at("a\\b\\c.txt").c_str(), nullptr, true);
  EXPECT_TRUE(fs::is_directory(native("a\\b")));
  EXPECT_FALSE(fs::exists(native("a\\b\\c.txt")));

  makePath(at("x\\y\\z").c_str(), nullptr, false);
  EXPECT_TRUE(fs::is_directory(native("x\\y\\z")));

  makePath(at("p\\q\\").c_str(), nullptr, false);  // a trailing separator names the last folder already
  EXPECT_TRUE(fs::is_directory(native("p\\q")));

  // A file in the way stops the folders below it, quietly.
  writeFile("f", "");
  makePath(at("f\\g\\h").c_str(), nullptr, false);
  EXPECT_TRUE(fs::is_regular_file(native("f")));

  // Only the backslash separates here.
  makePath(at("s\\t/u\\v").c_str(), nullptr, true);
  // The slash does not split, so no folder "s\\t" is made from that part.
  EXPECT_TRUE(fs::is_directory(native("s")));
  EXPECT_FALSE(fs::exists(native("s\\t")));
}

// The folders come from the wide path, so nothing named by the narrow one appears, and a null
// narrow name is accepted.
TEST_F(FileSystem, MakePathWalksTheWideNameWhenGiven) {
  const std::u16string wide = atW(u"\u00e4\\\u00f6\\\u00fc.txt");
  makePath(at("a\\o\\u.txt").c_str(), units(wide), true);
  EXPECT_TRUE(fs::is_directory(native(u"\u00e4\\\u00f6")));
  EXPECT_FALSE(fs::exists(native(u"\u00e4\\\u00f6\\\u00fc.txt")));
  EXPECT_FALSE(fs::exists(native("a")));

  makePath(nullptr, units(atW(u"w1\\w2")), false);
  EXPECT_TRUE(fs::is_directory(native("w1\\w2")));
}

// Each "abcdefghi\\" step is 10 characters long. lastInside is the last separator before position
// kPathCapacity - 1 and firstBeyond the first one at or after kPathCapacity, so the folders must
// stop exactly at the last separator that fits. The wide copy widens each ASCII character and must
// stop at the same place.
TEST_F(FileSystem, MakePathStopsAtTheEndOfItsBuffer) {
#ifdef _WIN32
  GTEST_SKIP() << "folders this deep lie beyond MAX_PATH, where the test cannot check or remove them; the "
                  "walk is the same portable code that runs natively";
#endif
  // Folders are made only from the first 1024 characters of an overlong path.
  std::string relative;
  while (relative.size() < 3000) relative += "abcdefghi\\";
  const std::string path = at(relative);
  const size_t lastInside = path.rfind('\\', kPathCapacity - 1);
  const size_t firstBeyond = path.find('\\', kPathCapacity);
  makePath(path.c_str(), nullptr, false);
  EXPECT_TRUE(fileExists(path.substr(0, lastInside).c_str(), nullptr));
  EXPECT_FALSE(fileExists(path.substr(0, firstBeyond).c_str(), nullptr));

  const std::string other = at("w" + relative);
  const std::u16string otherW(other.begin(), other.end());
  makePath(nullptr, units(otherW), false);
  EXPECT_TRUE(fileExists(other.substr(0, other.rfind('\\', kPathCapacity - 1)).c_str(), nullptr));
  EXPECT_FALSE(fileExists(other.substr(0, other.find('\\', kPathCapacity)).c_str(), nullptr));
}

// The current folder is shared by the whole process, so it is put back right after the call and
// before the checks.
TEST_F(FileSystem, FullPathResolvesAgainstTheCurrentFolder) {
  const fs::path saved = fs::current_path();
  fs::current_path(base_);
  char out[kPathCapacity];
  fullPath("sub\\..\\name.txt", out);
  const fs::path expected = base_ / "name.txt";
  fs::current_path(saved);
  EXPECT_EQ(fs::path(out), expected);

  const std::string absolute = at("dir\\.\\file");
  char inPlace[kPathCapacity];
  absolute.copy(inPlace, sizeof(inPlace));
  // std::string::copy writes no terminator, so one is added by hand.
  inPlace[absolute.size()] = 0;
  // Input and output may be the same buffer.
  fullPath(inPlace, inPlace);
  EXPECT_EQ(fs::path(inPlace), base_ / "dir" / "file");

  fullPath("", out);  // no full path to be had: the path as it was
  EXPECT_STREQ(out, "");
}

}  // namespace
