// What the archive tests share: a recording front end, a fresh error state
// and archives written to a private folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "common/error_state.h"
#include "pack/archive_writer.h"
#include "support/recording_front_end.h"
#include "support/temp_folder.h"

inline std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

inline std::string textOf(const DynArray<uint8_t>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// marker, main block and whatever `body` adds, then an end block.
template <typename Body>
std::vector<uint8_t> archiveWith(Body body, const MainEntry& main = MainEntry()) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock(main);
  body(writer);
  writer.endBlock();
  return writer.bytes();
}

class ReaderTest : public testing::Test {
 protected:
  void SetUp() override { errorState().reset(); }
  void TearDown() override { errorState().reset(); }

  // Every archive gets a file of its own: on Windows a file that a reader
  // still holds open cannot be written again.
  std::string save(const std::vector<uint8_t>& bytes) {
    return folder.write("test" + std::to_string(saved++) + ".vok", bytes);
  }
  // Opens the bytes as a plain file and recognizes them.
  std::unique_ptr<ArchiveReader> open(const std::vector<uint8_t>& bytes, ExtractOptions* options = nullptr) {
    auto reader = std::make_unique<ArchiveReader>(options);
    EXPECT_TRUE(reader->openArchive(save(bytes).c_str(), nullptr)) << (ui.errors.empty() ? "" : ui.errors[0]);
    return reader;
  }
  // Recognition reads the blocks up to the first file: forgets what that
  // reported so that a test sees only its own reads.
  void forgetRecognition() {
    ui.errors.clear();
    ui.errorCount = 0;
    errorState().reset();
  }
  // The archive holding only `entry`, opened and its first block read.
  std::unique_ptr<ArchiveReader> readFirst(const FileEntry& entry, bool sub = false) {
    auto reader = open(archiveWith([&](ArchiveWriter& w) {
      if (sub) w.subBlock(entry);
      else w.file(entry);
    }));
    EXPECT_NE(reader->readBlock(), 0);
    return reader;
  }
  // Every block type met by a walk from the first block after the main block.
  std::vector<int> walk(ArchiveReader& reader) {
    std::vector<int> types;
    while (reader.readBlock() != 0) {
      types.push_back(reader.blockType);
      reader.skipBlock();
    }
    return types;
  }

  int saved = 0;
  RecordingFrontEnd ui;
  ScopedFrontEnd scope{&ui};
  TempFolder folder;
};
