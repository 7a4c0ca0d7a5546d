/*
 * Exercises the disk file wrapper against real files in a temporary folder, with each test
 * building its inputs through the fixture's path and writeFile. Tests of reading with read-ahead
 * never compare against fixed answers: ReadAheadModel keeps the file's bytes and a position with
 * the system's rules, and every read, seek, tell and length of the real file must match it step by
 * step. patternBytes supplies content in which bytes at different offsets seldom repeat, and
 * readText trims each read to the count returned. The remaining tests cover closing, attributes,
 * saved positions, error reporting, the global close table and process failure.
 */
#include "archive/disk_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/error_state.h"
#include "support/recording_front_end.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using DiskFileTest = TempFolderTest;

// Closing an object that holds no file still returns true, and closeCount counts every call, so
// two calls give 2.
TEST_F(DiskFileTest, CloseOfAFileNotOpenSucceedsAndCounts) {
  DiskFile file;
  EXPECT_TRUE(file.close());
  EXPECT_TRUE(file.close());
  EXPECT_EQ(file.closeCount(), 2);
}

// A file made by create and still open when its object dies is removed as unfinished output; one
// reached through open is left in place.
TEST_F(DiskFileTest, CreatedFileIsDeletedWhenDestroyedOpenButAnOpenedOneStays) {
  writeFile("existing", "data");
  {
    DiskFile created;
    ASSERT_TRUE(created.create(path("new").c_str(), nullptr));
    created.write("abc", 3);
    DiskFile opened;
    ASSERT_TRUE(opened.open(path("existing").c_str(), nullptr, false, false));
    // Both objects are still alive inside the block, so the created file exists until the block
    // ends.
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
  // Once closed, destruction deletes nothing, and the three written bytes remain.
  EXPECT_EQ(fs::file_size(path("done")), 3u);
}

TEST_F(DiskFileTest, ReadsSeeksAndMeasures) {
  writeFile("data", std::string(200, 'x') + "tail");
  DiskFile file;
  ASSERT_TRUE(file.open(path("data").c_str(), nullptr, false, false));
  EXPECT_EQ(file.length(), 204);
  // Seeking to 100 and then -7 from the current position gives 93.
  ASSERT_TRUE(file.seek(100, os::kSeekBegin));
  ASSERT_TRUE(file.seek(-7, os::kSeekCurrent));
  EXPECT_EQ(file.tell(), 93);
  // Four bytes before the end of 204 is 200, so a read of 8 returns only the 4 bytes there, and
  // the zeroed buffer ends the string.
  ASSERT_TRUE(file.seek(-4, os::kSeekEnd));
  char buffer[8] = {};
  EXPECT_EQ(file.read(buffer, 8), 4);
  EXPECT_STREQ(buffer, "tail");
  // At the end a read returns 0 and readByte gives 0 rather than failing.
  EXPECT_EQ(file.read(buffer, 8), 0);
  EXPECT_EQ(file.readByte(), 0);
  EXPECT_EQ(file.tell(), 204);  // length() put the position back
}

// A file opened for reading is read ahead; every answer must be the one
// reading the file directly gives. The model is the file's bytes and a
// position, with the system's rules: a read past the end gives what is
// there, a seek past the end is allowed and reads nothing.
class ReadAheadModel {
 public:
  // The whole file is held in memory; every query is answered from bytes_ and position_ alone.
  explicit ReadAheadModel(const std::string& bytes) : bytes_(bytes), position_(0) {}
  std::string read(int count) {
    // At or past the end nothing is returned and the position stays, matching a seek past the end
    // that reads nothing.
    if (position_ >= static_cast<int64_t>(bytes_.size())) return "";
    // substr cuts the count to what remains, so a read across the end returns only the tail and
    // the position advances by that shorter size.
    const std::string part = bytes_.substr(static_cast<size_t>(position_), static_cast<size_t>(count));
    position_ += static_cast<int64_t>(part.size());
    return part;
  }
  // Any target is accepted unchecked; the random test skips relative steps that would go below
  // zero, since the model has no rule for them.
  void seek(int64_t target) { position_ = target; }
  int64_t tell() const { return position_; }
  int64_t length() const { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  int64_t position_;
};

// Byte i is (i * 7 + i / 251) & 0xFF: i * 7 alone repeats every 256 bytes, and the i / 251 term
// shifts it, so byte 1 is 7 and byte 251 is (1757 + 1) & 0xFF = 222.
std::string patternBytes(size_t size) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Reads up to count bytes and trims to the number returned; a negative return is treated as
// nothing read.
std::string readText(DiskFile& file, int count) {
  std::string text(static_cast<size_t>(count), 0);
  const int got = file.read(&text[0], count);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

TEST_F(DiskFileTest, ReadAheadEdgesGiveWhatDirectReadsGive) {
  // Two read-ahead sizes plus 1000 bytes, so seeks can land before, inside and after one buffer's
  // worth of bytes, and a case can read across the end.
  const int size = DiskFile::kReadAheadSize * 2 + 1000;
  const std::string bytes = patternBytes(static_cast<size_t>(size));
  writeFile("archive", bytes);
  struct Step {
    char what;  // 'r' read, 'b' seek from the start, 'c' from here, 'e' from the end
    int64_t amount;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Offsets such as buffer - 5 and buffer sit at the edge of one buffer's worth of bytes counted
  // from the start.
  const int buffer = DiskFile::kReadAheadSize;
  const std::vector<Case> cases = {
      {"seek back before the buffer", {{'b', 100000}, {'r', 10}, {'b', 50}, {'r', 20}, {'c', -30}, {'r', 5}}},
      {"seek back inside the buffer", {{'r', 100}, {'b', 3}, {'r', 7}, {'c', -10}, {'r', 200}}},
      {"read across the buffer's end", {{'r', 10}, {'b', buffer - 5}, {'r', 10}, {'r', buffer / 2 - 1}}},
      {"large read after a small one", {{'r', 7}, {'r', buffer}, {'r', 7}, {'c', -20}, {'r', 30}}},
      {"short read at the end", {{'e', -50}, {'r', 100}, {'r', 100}, {'c', 0}, {'r', 1}}},
      {"large short read at the end", {{'b', size - buffer / 2 - 10}, {'r', buffer}, {'r', buffer}}},
      {"seek past the end reads nothing", {{'b', size + 100}, {'r', 10}, {'c', -150}, {'r', 10}}},
      {"seek to the buffer's end", {{'r', 10}, {'b', buffer}, {'r', 3}, {'e', 0}, {'r', 3}}},
      {"zero-length reads", {{'r', 0}, {'r', 5}, {'r', 0}, {'c', 0}, {'r', 0}}},
  };
  // Each case opens the file afresh, so nothing buffered by one case carries into the next.
  for (const Case& c : cases) {
    DiskFile file;
    ASSERT_TRUE(file.open(path("archive").c_str(), nullptr, false, false));
    ReadAheadModel model(bytes);
    int stepNumber = 0;
    for (const Step& step : c.steps) {
      // Failures are labelled with the case name and a step number counted from 1.
      const std::string where = std::string(c.name) + ", step " + std::to_string(++stepNumber);
      switch (step.what) {
        case 'r':
          EXPECT_EQ(readText(file, static_cast<int>(step.amount)), model.read(static_cast<int>(step.amount))) << where;
          break;
        case 'b':
          ASSERT_TRUE(file.seek(step.amount, os::kSeekBegin)) << where;
          model.seek(step.amount);
          break;
        case 'c':
          ASSERT_TRUE(file.seek(step.amount, os::kSeekCurrent)) << where;
          // The model applies relative and end seeks to its own position and length; in the
          // short-read case, 50 from the end then a read of 100 gives 50 bytes and the next gives
          // none.
          model.seek(model.tell() + step.amount);
          break;
        case 'e':
          ASSERT_TRUE(file.seek(step.amount, os::kSeekEnd)) << where;
          model.seek(model.length() + step.amount);
          break;
      }
      // Checking position and length after every step shows at once a buffer that drifts from the
      // file or a length query that moves the position.
      EXPECT_EQ(file.tell(), model.tell()) << where;
      EXPECT_EQ(file.length(), model.length()) << where;
    }
  }
}

TEST_F(DiskFileTest, ReadAheadFollowsRandomReadsAndSeeks) {
  const int size = DiskFile::kReadAheadSize * 3 + 123;
  const std::string bytes = patternBytes(static_cast<size_t>(size));
  writeFile("archive", bytes);
  DiskFile file;
  ASSERT_TRUE(file.open(path("archive").c_str(), nullptr, false, false));
  ReadAheadModel model(bytes);
  // A fixed seed makes the 3000 steps the same on every run, so a failure repeats.
  uint32_t seed = 12345;
  // A linear congruential step; the low 8 bits are dropped before reducing into 0 to range - 1.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int i = 0; i < 3000; i++) {
    // Four equally likely actions: a read, an absolute seek, a relative seek, a single-byte read.
    switch (next(4)) {
      case 0: {
        // Mostly header-sized reads, now and then a data area.
        const int count = next(8) == 0 ? static_cast<int>(next(DiskFile::kReadAheadSize)) : static_cast<int>(next(64));
        ASSERT_EQ(readText(file, count), model.read(count)) << i;
        break;
      }
      case 1: {
        // Targets run up to size + 99, so some seeks land past the end, where reads must give
        // nothing.
        const int64_t target = next(static_cast<uint32_t>(size + 100));
        ASSERT_TRUE(file.seek(target, os::kSeekBegin));
        model.seek(target);
        break;
      }
      case 2: {
        // Steps run from -1000 to 999; one that would take the position below zero is skipped.
        const int64_t step = static_cast<int64_t>(next(2000)) - 1000;
        if (model.tell() + step < 0) break;
        ASSERT_TRUE(file.seek(step, os::kSeekCurrent));
        model.seek(model.tell() + step);
        break;
      }
      default:
        // Past the end the model returns an empty string whose terminator is 0, matching
        // readByte's 0 there.
        ASSERT_EQ(file.readByte(), static_cast<uint8_t>(model.read(1).c_str()[0])) << i;
        break;
    }
    ASSERT_EQ(file.tell(), model.tell()) << i;
  }
}

TEST_F(DiskFileTest, ReadAheadStartsAfreshInTheNextFile) {
  // A volume switch closes the archive and opens the next volume in the
  // same object: nothing read ahead from the first may show in the second.
  writeFile("first", std::string(300, 'a'));
  writeFile("second", std::string(100, 'b') + std::string(100, 'c'));
  DiskFile file;
  ASSERT_TRUE(file.open(path("first").c_str(), nullptr, false, false));
  EXPECT_EQ(file.length(), 300);
  ASSERT_TRUE(file.seek(250, os::kSeekBegin));
  // From 250 in a 300-byte file a request for 100 yields only the last 50 bytes.
  EXPECT_EQ(readText(file, 100), std::string(50, 'a'));
  EXPECT_TRUE(file.close());
  // Reopening the same object must give position 0 and the new file's length, not the old file's.
  ASSERT_TRUE(file.open(path("second").c_str(), nullptr, false, false));
  EXPECT_EQ(file.tell(), 0);
  EXPECT_EQ(file.length(), 200);
  EXPECT_EQ(readText(file, 3), "bbb");
  ASSERT_TRUE(file.seek(150, os::kSeekBegin));
  // Bytes 150 to 199 of the second file are the c's; the next read is at the end and gives
  // nothing.
  EXPECT_EQ(readText(file, 100), std::string(50, 'c'));
  EXPECT_EQ(readText(file, 100), "");
}

TEST_F(DiskFileTest, AFileOpenForWritingIsReadDirectly) {
  // What is written through one handle must show in reads of the same
  // handle at once: files open for writing keep no read-ahead.
  writeFile("data", std::string(100, 'x'));
  DiskFile file;
  // Opened with the third argument true, the form this test writes through.
  ASSERT_TRUE(file.open(path("data").c_str(), nullptr, true, false));
  EXPECT_EQ(readText(file, 10), std::string(10, 'x'));
  file.write("NEW", 3);
  // The write went in at position 10 after the 10-byte read, so bytes 10 to 12 are NEW and a read
  // of 5 from 10 shows them and two old x's.
  ASSERT_TRUE(file.seek(10, os::kSeekBegin));
  EXPECT_EQ(readText(file, 5), "NEWxx");
}

TEST_F(DiskFileTest, CloseWithAttributesLeavesTheFileWithThem) {
  struct Case {
    uint32_t attributes;
    bool readOnlyBefore;
    bool readOnlyAfter;
  };
  // In these cases the 0x01 bit alone decides whether the file ends read-only.
  const Case cases[] = {
      {0x20, false, false},
      {0x21, false, true},
      {0x01, false, true},
      {0x20, true, false},  // a file made read-only meanwhile gets its write permission back
  };
  for (const Case& c : cases) {
    const std::string name = path("attributes");
    DiskFile file;
    ASSERT_TRUE(file.create(name.c_str(), nullptr));
    file.write("data", 4);
    // Removing the owner's write permission before closing stands for a file made read-only while
    // open.
    if (c.readOnlyBefore) fs::permissions(name, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_TRUE(file.closeWithAttributes(c.attributes));
    EXPECT_FALSE(file.isOpen());
    const uint32_t attributes = os::getAttributes(name.c_str(), nullptr);
    EXPECT_EQ((attributes & os::kAttributeReadOnly) != 0, c.readOnlyAfter) << std::hex << c.attributes;
    EXPECT_EQ(fs::file_size(name), 4u);
    // Setting 0x20 leaves the file writable so it can be removed and the next case created under
    // the same name.
    os::setAttributes(name.c_str(), nullptr, 0x20);
    fs::remove(name);
  }
}

TEST_F(DiskFileTest, SavedPositionReturnsUnlessTheFileWasClosedMeanwhile) {
  writeFile("data", std::string(64, 'x'));
  DiskFile file;
  ASSERT_TRUE(file.open(path("data").c_str(), nullptr, false, false));
  file.seek(10, os::kSeekBegin);
  {
    // The saved position is put back when this object leaves scope, so 40 returns to 10.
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
  // The file was closed while the position was saved, so nothing is restored and the 20 set after
  // reopening stays.
  EXPECT_EQ(file.tell(), 20);
}

TEST_F(DiskFileTest, OpenAndCreateFailuresAreReportedOnlyByTheReportedForms) {
  RecordingFrontEnd ui;
  ScopedFrontEnd scope(&ui);
  errorState().reset();
  DiskFile file;
  const std::string missing = path("missing");
  // The plain open fails without any message to the front end.
  EXPECT_FALSE(file.open(missing.c_str(), nullptr, false, false));
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_FALSE(file.openReported(missing.c_str(), nullptr));
  ASSERT_EQ(ui.errors.size(), 1u);
  // openReported names the file in its message yet leaves the error code at 0.
  EXPECT_EQ(ui.errors[0], "Cannot open " + missing);
  EXPECT_EQ(errorState().code(), 0);

  const std::string inMissingFolder = path("no/such/file");
  // createReported in a folder that does not exist reports the name and sets the error code to 9.
  EXPECT_FALSE(file.createReported(inMissingFolder.c_str(), nullptr));
  ASSERT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ui.errors[1], "Cannot create " + inMissingFolder);
  EXPECT_EQ(errorState().code(), 9);
  // Resetting leaves later tests in this process with error code 0.
  errorState().reset();
}

TEST_F(DiskFileTest, WideNameIsUsedAndTheNarrowOneDerivedFromIt) {
  const std::string name = path("wide.txt");
  // Each char of the path widens to one unit; only the wide name is given, so name() must come
  // from it.
  std::vector<WideChar> wideName(name.begin(), name.end());
  wideName.push_back(0);
  DiskFile file;
  ASSERT_TRUE(file.create(nullptr, wideName.data()));
  EXPECT_STREQ(file.name(), name.c_str());
  file.close();
  EXPECT_TRUE(fs::exists(name));
}

TEST_F(DiskFileTest, PreallocateSetsTheSizeAndRewinds) {
  DiskFile file;
  ASSERT_TRUE(file.create(path("sized").c_str(), nullptr));
  // preallocate gives the file its size and moves the position back to 0.
  file.preallocate(5000);
  EXPECT_EQ(file.tell(), 0);
  EXPECT_EQ(file.length(), 5000);
  file.write("ab", 2);
  file.seek(1000, os::kSeekBegin);
  // truncate cuts at the current position, 1000, not at the 2 bytes written.
  EXPECT_TRUE(file.truncate());
  EXPECT_EQ(file.length(), 1000);
  file.close();
}

TEST_F(DiskFileTest, TakesAnItemsUnpackedBytesAsTheyCome) {
  DiskFile output;
  ASSERT_TRUE(output.create(path("item").c_str(), nullptr));
  // Through its UnpackedSink base, successive chunks are appended in the order they arrive.
  UnpackedSink& sink = output;
  sink.writeUnpackedBytes(reinterpret_cast<const uint8_t*>("unpacked "), 9);
  sink.writeUnpackedBytes(reinterpret_cast<const uint8_t*>("bytes"), 5);
  output.close();
  std::ifstream written(path("item"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), "unpacked bytes");
}

TEST_F(DiskFileTest, CloseAllDeletesUnfinishedOutputAndSkipsUnregisteredFiles) {
  writeFile("input", "data");
  std::vector<std::unique_ptr<DiskFile>> files;
  // The 256 slots of the table fill up; the 257th file is not registered.
  for (int i = 0; i < 257; i++) {
    files.push_back(std::make_unique<DiskFile>());
    ASSERT_TRUE(files.back()->open(path("input").c_str(), nullptr, false, false));
  }
  // The first 256 files are closed; the 257th, outside the table, is still open.
  EXPECT_TRUE(DiskFile::closeAll());
  for (int i = 0; i < 256; i++) EXPECT_FALSE(files[i]->isOpen()) << i;
  EXPECT_TRUE(files[256]->isOpen());
  files.clear();

  DiskFile output;
  ASSERT_TRUE(output.create(path("output").c_str(), nullptr));
  DiskFile input;
  ASSERT_TRUE(input.open(path("input").c_str(), nullptr, false, false));
  // The created but still open output is removed, while the file reached through open stays.
  EXPECT_TRUE(DiskFile::closeAll());
  EXPECT_FALSE(fs::exists(path("output")));
  EXPECT_TRUE(fs::exists(path("input")));
  EXPECT_FALSE(output.reportErrors());  // switched off so a close cannot re-enter fail
}

TEST_F(DiskFileTest, FailDeletesTheFileBeingWritten) {
  const std::string partial = path("partial");
  const std::string kept = path("kept");
  // The block runs in a child process; half is never destroyed, so only fail itself can remove its
  // file, while the closed file stays, and the exit code must be 5.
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
