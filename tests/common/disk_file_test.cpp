/*
 * Exercises DiskFile against real files in a scratch folder made for each test: closing, removal
 * of created output that is destroyed while still open, reads and seeks, saved positions, error
 * reporting through a recording front end, wide names, preallocation and truncation, the static
 * closeAll and removal of output when fail ends the process. Each test builds its own DiskFile
 * objects and checks the outcome through std::filesystem, so the class is judged by what ends up
 * on disk. SetUp and TearDown bracket every test, so each one starts from an empty folder.
 */
#include "archive/disk_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/error_state.h"
#include "support/recording_front_end.h"

namespace fs = std::filesystem;

namespace {

class DiskFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name comes from a hash of the current test's name, so each test gets its own
    // folder; remove_all first clears whatever is already at that path.
    folder_ = fs::temp_directory_path() /
              ("vok-diskfile-" + std::to_string(std::hash<std::string>()(
                                     testing::UnitTest::GetInstance()->current_test_info()->name())));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const char* name) { return (folder_ / name).string(); }
  void writeFile(const char* name, const std::string& contents) {
    // The temporary ofstream is flushed and closed at the end of the statement, so the file is
    // complete on disk before the next line runs.
    std::ofstream(path(name), std::ios::binary) << contents;
  }

  fs::path folder_;
};

// close on a DiskFile that never opened anything returns true, and closeCount counts every call, 2
// here, not only the calls that closed a file.
TEST_F(DiskFileTest, CloseOfAFileNotOpenSucceedsAndCounts) {
  DiskFile file;
  EXPECT_TRUE(file.close());
  EXPECT_TRUE(file.close());
  EXPECT_EQ(file.closeCount(), 2);
}

// A file made by create that is destroyed while still open is removed from disk, while one made by
// open survives its destructor; a created file that is closed explicitly stays, here with its 3
// written bytes.
TEST_F(DiskFileTest, CreatedFileIsDeletedWhenDestroyedOpenButAnOpenedOneStays) {
  writeFile("existing", "data");
  {
    DiskFile created;
    ASSERT_TRUE(created.create(path("new").c_str(), nullptr));
    created.write("abc", 3);
    DiskFile opened;
    ASSERT_TRUE(opened.open(path("existing").c_str(), nullptr, false, false));
    // Both files are still open here, so the new file exists until the destructors run at the
    // closing brace.
    EXPECT_TRUE(fs::exists(path("new")));
  }
  EXPECT_FALSE(fs::exists(path("new")));
  EXPECT_TRUE(fs::exists(path("existing")));

  {
    DiskFile finished;
    ASSERT_TRUE(finished.create(path("done").c_str(), nullptr));
    finished.write("xyz", 3);
    EXPECT_TRUE(finished.close());
  }
  EXPECT_EQ(fs::file_size(path("done")), 3u);
}

// With 204 bytes, seek(100, begin) then seek(-7, current) lands at 93, and seek(-4, end) at 200,
// where a read of 8 returns only the 4 remaining bytes; at end of file read returns 0 and readByte
// returns 0.
TEST_F(DiskFileTest, ReadsSeeksAndMeasures) {
  writeFile("data", std::string(200, 'x') + "tail");
  DiskFile file;
  ASSERT_TRUE(file.open(path("data").c_str(), nullptr, false, false));
  EXPECT_EQ(file.length(), 204);
  ASSERT_TRUE(file.seek(100, os::kSeekBegin));
  ASSERT_TRUE(file.seek(-7, os::kSeekCurrent));
  EXPECT_EQ(file.tell(), 93);
  ASSERT_TRUE(file.seek(-4, os::kSeekEnd));
  char buffer[8] = {};
  EXPECT_EQ(file.read(buffer, 8), 4);
  EXPECT_STREQ(buffer, "tail");
  EXPECT_EQ(file.read(buffer, 8), 0);
  EXPECT_EQ(file.readByte(), 0);
  EXPECT_EQ(file.tell(), 204);  // length() put the position back
}

// SavedFilePosition moves the position back when it goes out of scope, from 40 to 10 here, but if
// the file was closed while it was alive it leaves the position alone, so the 20 set after
// reopening survives.
TEST_F(DiskFileTest, SavedPositionReturnsUnlessTheFileWasClosedMeanwhile) {
  writeFile("data", std::string(64, 'x'));
  DiskFile file;
  ASSERT_TRUE(file.open(path("data").c_str(), nullptr, false, false));
  file.seek(10, os::kSeekBegin);
  {
    SavedFilePosition saved(file);
    file.seek(40, os::kSeekBegin);
  }
  EXPECT_EQ(file.tell(), 10);
  {
    SavedFilePosition saved(file);
    file.close();  // a volume switch closes and re-opens
    ASSERT_TRUE(file.open(path("data").c_str(), nullptr, false, false));
    file.seek(20, os::kSeekBegin);
  }
  EXPECT_EQ(file.tell(), 20);
}

// Plain open and create fail without a message; the Reported forms also pass a "Cannot open" or
// "Cannot create" line with the path to the front end. A failed openReported leaves the error code
// at 0 while a failed createReported sets it to 9, and the shared error state is reset at the end
// so it does not carry into later tests.
TEST_F(DiskFileTest, OpenAndCreateFailuresAreReportedOnlyByTheReportedForms) {
  RecordingFrontEnd ui;
  ScopedFrontEnd scope(&ui);
  errorState().reset();
  DiskFile file;
  const std::string missing = path("missing");
  EXPECT_FALSE(file.open(missing.c_str(), nullptr, false, false));
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_FALSE(file.openReported(missing.c_str(), nullptr));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0], "Cannot open " + missing);
  EXPECT_EQ(errorState().code(), 0);

  const std::string inMissingFolder = path("no/such/file");
  EXPECT_FALSE(file.createReported(inMissingFolder.c_str(), nullptr));
  ASSERT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ui.errors[1], "Cannot create " + inMissingFolder);
  EXPECT_EQ(errorState().code(), 9);
  errorState().reset();
}

// The wide name is made by widening each byte of an ASCII path; when only the wide name is passed,
// create uses it and name() returns the narrow form derived from it.
TEST_F(DiskFileTest, WideNameIsUsedAndTheNarrowOneDerivedFromIt) {
  const std::string name = path("wide.txt");
  std::vector<WideChar> wideName(name.begin(), name.end());
  wideName.push_back(0);
  DiskFile file;
  ASSERT_TRUE(file.create(nullptr, wideName.data()));
  EXPECT_STREQ(file.name(), name.c_str());
  file.close();
  EXPECT_TRUE(fs::exists(name));
}

// preallocate(5000) gives the file length 5000 and leaves the position at 0; truncate then cuts
// the file at the current position, 1000 here, whatever was written before.
TEST_F(DiskFileTest, PreallocateSetsTheSizeAndRewinds) {
  DiskFile file;
  ASSERT_TRUE(file.create(path("sized").c_str(), nullptr));
  file.preallocate(5000);
  EXPECT_EQ(file.tell(), 0);
  EXPECT_EQ(file.length(), 5000);
  file.write("ab", 2);
  file.seek(1000, os::kSeekBegin);
  EXPECT_TRUE(file.truncate());
  EXPECT_EQ(file.length(), 1000);
  file.close();
}

TEST_F(DiskFileTest, CloseAllDeletesUnfinishedOutputAndSkipsUnregisteredFiles) {
  writeFile("input", "data");
  std::vector<std::unique_ptr<DiskFile>> files;
  // The 256 slots of the table fill up; the 257th file is not registered.
  for (int i = 0; i < 257; i++) {
    files.push_back(std::make_unique<DiskFile>());
    ASSERT_TRUE(files.back()->open(path("input").c_str(), nullptr, false, false));
  }
  EXPECT_TRUE(DiskFile::closeAll());
  // closeAll closed the 256 registered files and left the one outside the table open, until
  // files.clear() destroys them all.
  for (int i = 0; i < 256; i++) EXPECT_FALSE(files[i]->isOpen()) << i;
  EXPECT_TRUE(files[256]->isOpen());
  files.clear();

  // In this second part closeAll removes the created, still-open output but keeps the opened
  // input, and turns off error reporting on the file it closed.
  DiskFile output;
  ASSERT_TRUE(output.create(path("output").c_str(), nullptr));
  DiskFile input;
  ASSERT_TRUE(input.open(path("input").c_str(), nullptr, false, false));
  EXPECT_TRUE(DiskFile::closeAll());
  EXPECT_FALSE(fs::exists(path("output")));
  EXPECT_TRUE(fs::exists(path("input")));
  EXPECT_FALSE(output.reportErrors());  // switched off so a close cannot re-enter fail
}

// EXPECT_EXIT runs the block in a child process; fail(kExitWriteError) is expected to end it with
// exit code 5 and to remove the created file that is still open, while the file already closed
// stays. The half file is made with new, so no destructor of its own runs before fail.
TEST_F(DiskFileTest, FailDeletesTheFileBeingWritten) {
  const std::string partial = path("partial");
  const std::string kept = path("kept");
  EXPECT_EXIT(
      {
        DiskFile done;
        done.create(kept.c_str(), nullptr);
        done.write("complete", 8);
        done.close();
        DiskFile* half = new DiskFile;  // still open when the process ends
        half->create(partial.c_str(), nullptr);
        half->write("half", 4);
        fail(kExitWriteError);
      },
      testing::ExitedWithCode(5), "");
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
