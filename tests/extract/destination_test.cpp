// Creating output files where something may already stand: the replace
// prompt's answers, renames (hostile ones too), read-only files, missing
// parent folders, files in the way of folders, short-name aliases.
#include "extract/destination.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "archive/disk_file.h"
#include "common/error_state.h"
#include "common/strings.h"
#include "extract/file_finder.h"
#include "extract/file_system.h"
#include "extract_fixture.h"
#include "support/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

// Answers the replace prompt from a list, one answer (and rename text) per
// question; the names asked about are kept.
class ScriptedReplaceFrontEnd : public RecordingFrontEnd {
 public:
  struct Answer {
    int letter;
    std::string renameTo;
  };
  std::deque<Answer> answers;
  std::vector<std::string> askedAbout;

  int askReplace(char* name, uint32_t, uint32_t) override {
    askedAbout.push_back(name);
    if (answers.empty()) return kReplaceNo;
    const Answer answer = answers.front();
    answers.pop_front();
    if (answer.letter == kReplaceRenamed) {
      std::strncpy(name, answer.renameTo.c_str(), kPathCapacity - 1);
      name[kPathCapacity - 1] = 0;
    }
    return answer.letter;
  }
};

class Destination : public DestinationTest {
 protected:
  // createDestination on a file named `name`; the output gets `contents`
  // and is closed when created. Returns the name it ended with.
  std::string create(const std::string& name, bool* created, bool* refused, const std::string& contents = "new") {
    char buffer[kPathCapacity] = {};
    std::strncpy(buffer, name.c_str(), kPathCapacity - 1);
    DiskFile output;
    *created = createDestination(&output, buffer, 0, contents.size(), refused, nullptr);
    if (*created) {
      output.write(contents.data(), static_cast<int>(contents.size()));
      output.close();
    }
    return buffer;
  }

  ScriptedReplaceFrontEnd ui;
};

TEST_F(Destination, NewFileAndMissingParentFolders) {
  ScopedFrontEnd scoped(&ui);
  bool created = false, refused = true;
  EXPECT_EQ(create("plain.txt", &created, &refused), "plain.txt");
  EXPECT_TRUE(created);
  EXPECT_FALSE(refused);
  // The first attempt fails for the missing folders; the second makes them.
  EXPECT_EQ(create("x\\y\\z.txt", &created, &refused), "x\\y\\z.txt");
  EXPECT_TRUE(created);
  EXPECT_EQ(destContents("x/y/z.txt"), "new");
  EXPECT_TRUE(ui.askedAbout.empty());
  EXPECT_TRUE(strayEntries().empty());
}

TEST_F(Destination, ReplacePromptAnswers) {
  struct Case {
    const char* title;
    std::vector<ScriptedReplaceFrontEnd::Answer> answers;
    bool created;
    bool refused;
    const char* finalName;
    const char* oldContents;  // of sub\old.txt afterwards
    int questions;
  };
  const Case cases[] = {
      {"yes", {{kReplaceYes, ""}}, true, false, "sub\\old.txt", "new", 1},
      {"no", {{kReplaceNo, ""}}, false, true, "sub\\old.txt", "old", 1},
      {"unknown letter keeps the file", {{'Q', ""}}, false, true, "sub\\old.txt", "old", 1},
      {"rename in the same folder", {{kReplaceRenamed, "new.txt"}}, true, false, "sub\\new.txt", "old", 1},
      {"rename to another folder", {{kReplaceRenamed, "other\\new.txt"}}, true, false, "other\\new.txt", "old", 1},
      {"rename to an existing name is asked again",
       {{kReplaceRenamed, "taken.txt"}, {kReplaceRenamed, "free.txt"}},
       true,
       false,
       "sub\\free.txt",
       "old",
       2},
      {"rename climbing up stays inside", {{kReplaceRenamed, "..\\..\\..\\up.txt"}}, true, false, "sub\\up.txt", "old", 1},
      {"rename to a drive path stays inside",
       {{kReplaceRenamed, "C:\\vok-outside\\x.txt"}},
       true,
       false,
       "vok-outside\\x.txt",
       "old",
       1},
      {"rename to a network path stays inside",
       {{kReplaceRenamed, "\\\\server\\share\\x.txt"}},
       true,
       false,
       "sub\\x.txt",
       "old",
       1},
      {"rename with slashes climbing up stays inside",
       {{kReplaceRenamed, "a/../../../../up2.txt"}},
       true,
       false,
       "sub\\up2.txt",
       "old",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(inDest("sub"));
    fs::remove_all(inDest("other"));
    fs::remove_all(inDest("vok-outside"));
    fs::create_directories(inDest("sub"));
    writeDest("sub/old.txt", "old");
    writeDest("sub/taken.txt", "taken");
    ui.answers.assign(c.answers.begin(), c.answers.end());
    ui.askedAbout.clear();
    ScopedFrontEnd scoped(&ui);
    bool created = false, refused = false;
    const std::string name = create("sub\\old.txt", &created, &refused);
    EXPECT_EQ(created, c.created);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(name, c.finalName);
    EXPECT_EQ(static_cast<int>(ui.askedAbout.size()), c.questions);
    EXPECT_EQ(destContents("sub/old.txt"), c.oldContents);
    EXPECT_EQ(destContents("sub/taken.txt"), "taken");
    if (c.created) EXPECT_EQ(destContents(c.finalName), "new");
    EXPECT_TRUE(strayEntries().empty());
  }
}

TEST_F(Destination, ReadOnlyFileIsReplacedAfterYes) {
  writeDest("ro.txt", "old");
  ASSERT_TRUE(setAttributes("ro.txt", nullptr, 0x21));
  ui.answers = {{kReplaceYes, ""}};
  ScopedFrontEnd scoped(&ui);
  bool created = false, refused = false;
  create("ro.txt", &created, &refused);
  EXPECT_TRUE(created);
  EXPECT_EQ(destContents("ro.txt"), "new");
}

TEST_F(Destination, WideNameIsUsedAndARenameEmptiesIt) {
  const std::u16string wide = u"\u00e9t\u00e9.txt";
  WideChar wideName[kPathCapacity] = {};
  std::memcpy(wideName, wide.c_str(), (wide.size() + 1) * 2);
  char name[kPathCapacity] = "ete.txt";
  DiskFile output;
  bool refused = false;
  ScopedFrontEnd scoped(&ui);
  ASSERT_TRUE(createDestination(&output, name, 0, 0, &refused, wideName));
  output.close();
  EXPECT_TRUE(fs::exists(inDest(wide)));
  EXPECT_FALSE(fs::exists(inDest("ete.txt")));

  // Existing now: renamed to a plain name, which the 8-bit name carries.
  ui.answers = {{kReplaceRenamed, "plain.txt"}};
  DiskFile second;
  ASSERT_TRUE(createDestination(&second, name, 0, 0, &refused, wideName));
  second.close();
  EXPECT_EQ(wideName[0], 0);
  EXPECT_STREQ(name, "plain.txt");
  EXPECT_TRUE(fs::exists(inDest("plain.txt")));
}

TEST_F(Destination, FileInTheWayOfAFolder) {
  ScopedFrontEnd scoped(&ui);
  for (int answer : {kReplaceYes, kReplaceNo}) {
    writeDest("thing", "file");
    ui.answers = {{answer, ""}};
    char name[kPathCapacity] = "thing";
    bool refused = false;
    const bool cleared = createDestination(nullptr, name, 0, 0, &refused, nullptr);
    EXPECT_EQ(cleared, answer == kReplaceYes);
    EXPECT_EQ(refused, answer == kReplaceNo);
    EXPECT_EQ(fs::exists(inDest("thing")), answer == kReplaceNo);
  }
}

TEST_F(Destination, CancelEndsTheProcessWithTheUserBreakCode) {
  writeDest("keep.txt", "old");
  ui.answers = {{kReplaceCancel, ""}};
  ScopedFrontEnd scoped(&ui);
  bool created = false, refused = false;
  EXPECT_EXIT(create("keep.txt", &created, &refused), testing::ExitedWithCode(255), "");
  EXPECT_EQ(destContents("keep.txt"), "old");
}

TEST_F(Destination, ShortNameAliasIsFreedForANewFile) {
  writeDest("longfilename.txt", "long");
  FoundFile found;
  ASSERT_TRUE(findOne("longfilename.txt", nullptr, &found));
  if (found.shortName[0] == 0) {
    EXPECT_FALSE(freeShortName("longfi~1.txt", nullptr));
    GTEST_SKIP() << "the file system reports no short names";
  }
  const std::string alias = found.shortName;
  // A file whose long name is its own alias has nothing to collide with.
  writeDest("SHORT.TXT", "short");
  EXPECT_FALSE(freeShortName("SHORT.TXT", nullptr));

  // Moving the long-named file aside and back loses nothing.
  EXPECT_TRUE(freeShortName(alias.c_str(), nullptr));
  EXPECT_EQ(destContents("longfilename.txt"), "long");
  FoundFile after;
  ASSERT_TRUE(findOne("longfilename.txt", nullptr, &after));
  if (compareNoCase(after.shortName, alias.c_str()) == 0) {
    // Wine derives the alias from the long name itself, so it cannot be
    // handed to another file.
    GTEST_SKIP() << "the alias " << alias << " is fixed by the long name here";
  }

  // Extracting a file named like the alias: no question, the long-named
  // file keeps its name and contents, the new file stands beside it.
  ScopedFrontEnd scoped(&ui);
  bool created = false, refused = false;
  create(alias, &created, &refused, "alias");
  EXPECT_TRUE(created);
  EXPECT_TRUE(ui.askedAbout.empty());
  EXPECT_EQ(destContents("longfilename.txt"), "long");
  EXPECT_EQ(destContents(alias), "alias");
}

}  // namespace
