// Links someone planted in the destination before the extraction: a link
// met on the way to an archived name is never entered, and a link under
// the archived name itself is replaced, never written through. Existing
// files are replaced only by a complete, checked file. (POSIX links; the
// Windows build checks reparse points under Wine.)
#include <gtest/gtest.h>

#include "extractor_fixture.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

class PlantedLinks : public ExtractorTest {
 protected:
  void SetUp() override {
    ExtractorTest::SetUp();
    elsewhere_ = base_ / "elsewhere";
    fs::create_directories(elsewhere_);
  }
  // Everything in the folder outside the destination that links point to.
  std::vector<std::string> elsewhereEntries() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(elsewhere_))
      entries.push_back(fs::relative(entry.path(), elsewhere_).generic_string());
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  // The destination's entries as destEntries() lists them, but with a link
  // shown as its own name and "@" (the listing does not enter links).
  std::vector<std::string> entriesShowingLinks() const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(destination_)) {
      std::string relative = entry.path().lexically_relative(destination_).generic_string();
      if (entry.is_symlink()) relative += "@";
      else if (entry.is_directory()) relative += "/";
      entries.push_back(relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  fs::path elsewhere_;
};

TEST_F(PlantedLinks, NeverFollowedUnderTheDestination) {
  const struct {
    const char* title;
    const char* link;    // in the destination, pointing into `elsewhere`
    const char* target;  // relative to `elsewhere`; made a folder when it ends in "/"
    std::vector<StoredItem> items;
    int answer;
    int code;
    std::vector<std::string> destination;  // the entries afterwards ("@" marks the link itself)
  } cases[] = {
      {"folder link on the way", "dir", "sub/", {{"dir\\planted", "x"}}, kReplaceYes, kExitCannotCreate, {"dir@"}},
      {"deeper folder link", "a/b", "sub/", {{"a/", ""}, {"a\\b\\c\\planted", "x"}}, kReplaceYes,
       kExitCannotCreate, {"a/", "a/b@"}},
      {"folder link replaced by the archived folder", "dir", "sub/", {{"dir/", ""}, {"dir\\planted", "x"}},
       kReplaceYes, 0, {"dir/", "dir/planted"}},
      {"folder link kept on No", "dir", "sub/", {{"dir/", ""}, {"dir\\planted", "x"}}, kReplaceNo,
       kExitCannotCreate, {"dir@"}},
      {"file link replaced", "file.txt", "victim", {{"file.txt", "new"}}, kReplaceYes, 0, {"file.txt"}},
      {"file link kept on No", "file.txt", "victim", {{"file.txt", "new"}}, kReplaceNo, kExitWarning,
       {"file.txt@"}},
      {"dangling link replaced", "new.txt", "created", {{"new.txt", "new"}}, kReplaceYes, 0, {"new.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    clearDestination();
    fs::remove_all(elsewhere_);
    fs::create_directories(elsewhere_);
    std::string target = c.target;
    const bool folderTarget = target.back() == '/';
    if (folderTarget) target.pop_back();
    if (folderTarget) fs::create_directories(elsewhere_ / target);
    else if (target != "created") std::ofstream(elsewhere_ / target) << "victim";
    const std::vector<std::string> before = elsewhereEntries();
    fs::create_directories(inDest(c.link).parent_path());
    fs::create_symlink(elsewhere_ / target, inDest(c.link));

    ui = ExtractFrontEnd();
    ui.replaceAnswer = c.answer;
    EXPECT_EQ(extractBytes(storedArchive(c.items)), c.code);
    EXPECT_EQ(elsewhereEntries(), before);
    if (!folderTarget && target != "created") EXPECT_EQ(contentsOf(elsewhere_ / target), "victim");
    EXPECT_EQ(entriesShowingLinks(), c.destination);
    if (c.code == 0) EXPECT_EQ(destContents(c.items.back().name), c.items.back().content);
  }
}

// Files of one folder are created one after another without walking to the
// folder each time. Whatever happens to the folder between two of them, no
// link planted in its place is entered: the next file goes into the folder
// that was walked, wherever it now is, or is not created at all.
TEST_F(PlantedLinks, FolderSwappedBetweenTwoFilesIsNotEntered) {
  const struct {
    const char* title;
    const char* movedTo;  // where the folder goes; removed when null
    int code;
    std::vector<std::string> destination;
  } cases[] = {
      {"folder renamed, link planted", "moved", 0, {"dir@", "moved/", "moved/a", "moved/b"}},
      {"folder removed, link planted", nullptr, kExitCannotCreate, {"dir@"}},
  };
  const std::vector<StoredItem> items = {{"dir/", ""}, {"dir\\a", "1"}, {"dir\\b", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    clearDestination();
    fs::remove_all(elsewhere_);
    fs::create_directories(elsewhere_ / "sub");
    ui = ExtractFrontEnd();
    ui.beforeFile = [&](const std::string& name) {
      if (name != "dir\\b") return;
      if (c.movedTo != nullptr) fs::rename(inDest("dir"), inDest(c.movedTo));
      else fs::remove_all(inDest("dir"));
      fs::create_symlink(elsewhere_ / "sub", inDest("dir"));
    };
    EXPECT_EQ(extractBytes(storedArchive(items)), c.code);
    EXPECT_EQ(elsewhereEntries(), std::vector<std::string>{"sub"});
    EXPECT_EQ(entriesShowingLinks(), c.destination);
  }
}

}  // namespace

#endif  // _WIN32

namespace {

using ReplaceExisting = ExtractorTest;

// The old file stays whole until the new one has passed its CRC check:
// a damaged entry or a wrong password leaves it as it was, and no
// temporary file behind.
TEST_F(ReplaceExisting, OldFileKeptUntilTheNewOnePassed) {
  const struct {
    const char* title;
    bool damaged;
    int code;
    const char* contents;
  } cases[] = {
      {"sound", false, 0, "new contents"},
      {"damaged", true, kExitDamaged, "old contents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    clearDestination();
    fs::create_directories(inDest("dir"));
    writeDest("dir/old.txt", "old contents");
    writeDest("other.txt", "other");
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    FileEntry entry = storedFile("dir\\old.txt", "new contents");
    if (c.damaged) entry.dataCrc = 0x12345678;
    writer.file(entry);
    writer.endBlock();
    ui = ExtractFrontEnd();
    ui.replaceAnswer = kReplaceYes;
    EXPECT_EQ(extractBytes(writer.bytes()), c.code);
    EXPECT_EQ(destContents("dir/old.txt"), c.contents);
    EXPECT_EQ(destEntries(), (std::vector<std::string>{"dir/", "dir/old.txt", "other.txt"}));
  }
}

}  // namespace
