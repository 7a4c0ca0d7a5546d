/*
 * Tests FileFinder and findOne. FileFinder lists the entries matching a mask given to setMask, one
 * per next() call; findOne looks up a single path. Both fill a FoundFile with the name, size,
 * attributes and times, and keep a wide name only when the name is not plain ASCII. A search that
 * finds nothing ends with searchFailed false, which keeps it apart from a search that failed.
 */
#include "extract/file_finder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/path_names.h"
#include "extract/file_system.h"
#include "support/temp_folder.h"

namespace {

using FileFinding = TempFolderTest;

std::string narrow(const WideChar* text) {
  std::string result;
  for (; *text != 0; text++) result += static_cast<char>(*text);
  return result;
}

// Each name comes back with the mask's folder in front, "." and ".." never appear, and first()
// stays true only until next() has returned an entry.
TEST_F(FileFinding, FinderListsTheEntriesWithTheFolderOfTheMaskButNotDotEntries) {
  writeFile("a.txt", "12345");
  writeFile("b.txt", "");
  writeFile("c.dat", "");
  std::filesystem::create_directory(native("sub"));

  FileFinder finder;
  finder.setMask(at("*").c_str());
  EXPECT_TRUE(finder.first());
  std::set<std::string> names;
  FoundFile found;
  while (finder.next(&found)) {
    EXPECT_FALSE(finder.first());
    names.insert(nameOf(found.name));
    EXPECT_EQ(std::string(found.name), at(nameOf(found.name)));
    EXPECT_EQ(found.nameW[0], 0) << "plain ASCII names keep no wide form";
    if (std::strcmp(nameOf(found.name), "a.txt") == 0) {
      EXPECT_EQ(found.size, 5u);
      EXPECT_FALSE(found.isFolder);
    }
    if (std::strcmp(nameOf(found.name), "sub") == 0) {
      EXPECT_TRUE(found.isFolder);
      EXPECT_TRUE(isFolderAttributes(found.attributes));
    }
  }
  EXPECT_FALSE(found.searchFailed);
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt", "c.dat", "sub"}));
  EXPECT_FALSE(finder.next(&found));  // stays at its end

  // A new mask starts a fresh search of the same folder with the narrower pattern.
  finder.setMask(at("*.txt").c_str());
  names.clear();
  while (finder.next(&found)) names.insert(nameOf(found.name));
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt"}));
}

// A missing folder, a mask with no match and an empty mask all end the search quietly.
TEST_F(FileFinding, MissingFolderOrEmptyMaskEndsWithoutFailure) {
  FileFinder finder;
  FoundFile found;
  finder.setMask(at("missing\\*").c_str());
  EXPECT_FALSE(finder.next(&found));
  EXPECT_FALSE(found.searchFailed);

  finder.setMask(at("nothing*").c_str());
  EXPECT_FALSE(finder.next(&found));
  EXPECT_FALSE(found.searchFailed);

  finder.setMask("");
  EXPECT_FALSE(finder.next(&found));
  EXPECT_FALSE(found.searchFailed);
}

// The file with the non-ASCII name is found by its wide name alone. When narrow and wide masks are
// both given, the wide match fills nameW and nameOfW strips the folder from it.
TEST_F(FileFinding, WideNamesAreKeptWhenTheyAreNotPlainAscii) {
  const std::u16string name = u"\u00e9t\u00e9.txt";
  std::ofstream(native(name)) << "abc";
  const std::u16string wide = atW(name);
  FoundFile found;
  ASSERT_TRUE(findOne(nullptr, units(wide), &found));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(found.nameW)), wide);
  EXPECT_EQ(found.size, 3u);

  FileFinder finder;
  finder.setMask(at("*.txt").c_str(), units(atW(u"*.txt")));
  ASSERT_TRUE(finder.next(&found));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(nameOfW(found.nameW))), name);
  EXPECT_FALSE(finder.next(&found));
}

// findOne takes the path literally: "*.txt" finds nothing although one.txt exists, and a missing
// parent folder is no failure. The DOS time it reports agrees with its modified time.
TEST_F(FileFinding, FindOneLooksUpOnePathOnly) {
  writeFile("one.txt", "1");
  std::filesystem::create_directory(native("dir"));
  FoundFile found;
  ASSERT_TRUE(findOne(at("one.txt").c_str(), nullptr, &found));
  EXPECT_EQ(std::string(found.name), at("one.txt"));
  EXPECT_EQ(found.size, 1u);
  EXPECT_EQ(found.attributes & 0x10, 0u);
  EXPECT_TRUE(found.modified.isSet());
  EXPECT_EQ(found.dosTime, found.modified.dosTimeOf());
  EXPECT_NE(found.rawModified, 0u);

  ASSERT_TRUE(findOne(at("dir").c_str(), nullptr, &found));
  EXPECT_TRUE(found.isFolder);

  EXPECT_FALSE(findOne(at("*.txt").c_str(), nullptr, &found));
  EXPECT_FALSE(findOne(at("missing").c_str(), nullptr, &found));
  EXPECT_FALSE(found.searchFailed);
  EXPECT_FALSE(findOne(at("missing\\below").c_str(), nullptr, &found));
  EXPECT_FALSE(found.searchFailed);
}

// On Windows the alias must be a different name without spaces and at most 12 characters long, as
// 8.3 names are.
TEST_F(FileFinding, LongNamesReportTheirShortAlias) {
  writeFile("a long file name.text", "");
  FoundFile found;
  ASSERT_TRUE(findOne(at("a long file name.text").c_str(), nullptr, &found));
#ifdef _WIN32
  if (found.shortName[0] == 0) GTEST_SKIP() << "this file system reports no 8.3 aliases";
  EXPECT_STRNE(found.shortName, "a long file name.text");
  EXPECT_LE(std::strlen(found.shortName), 12u);
  EXPECT_EQ(std::strchr(found.shortName, ' '), nullptr);
#else
  EXPECT_STREQ(found.shortName, "") << "POSIX file systems keep no aliases";
#endif
}

}  // namespace
