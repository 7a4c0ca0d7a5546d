// Runs the extraction of archives written into the test's archives folder
// into its destination folder, with a recording front end.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/extract_options.h"
#include "common/error_state.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "extract_fixture.h"
#include "pack/archive_writer.h"
#include "support/recording_front_end.h"

// The recording front end; the next-volume prompt can also answer from a
// list (then an empty list is a Cancel) and keeps the names it offered.
// `beforeFile` runs as each entry starts, with its name: a test changes the
// destination between two entries there.
class ExtractFrontEnd : public RecordingFrontEnd {
 public:
  std::deque<std::string> volumeAnswers;
  std::vector<std::string> volumeQuestions;
  std::function<void(const std::string&)> beforeFile;

  bool fileStart(const char* name, bool skip) override {
    if (beforeFile) beforeFile(name);
    return RecordingFrontEnd::fileStart(name, skip);
  }

  bool askNextVolume(char* volumeName) override {
    volumeQuestions.push_back(volumeName);
    if (volumeAnswers.empty()) return RecordingFrontEnd::askNextVolume(volumeName);
    std::snprintf(volumeName, kPathCapacity, "%s", volumeAnswers.front().c_str());
    volumeAnswers.pop_front();
    return true;
  }
};

class ExtractorTest : public DestinationTest {
 protected:
  // Extracts the archive file `name` (in the archives folder); the exit code
  // the run leaves.
  int extract(const std::string& name, const std::string& password = "") {
    return extractFrom(archivePath(name), password);
  }
  int extractFrom(const std::string& path, const std::string& password = "") {
    errorState().reset();
    ExtractOptions options;
    options.fileMasks.add("*");
    options.archiveNames.add(path.c_str());
    std::snprintf(options.password, sizeof(options.password), "%s", password.c_str());
    options.adjustNames = adjustNames;
    ScopedFrontEnd scoped(&ui);
    auto extractor = std::make_unique<Extractor>();
    extractor->run(options);
    extractedCount = extractor->extractedCount;
    return errorState().code();
  }
  // Writes the archive and extracts it.
  int extractBytes(const std::vector<uint8_t>& bytes, const std::string& password = "") {
    writeArchive("test.vok", bytes);
    return extract("test.vok", password);
  }

  static std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

  ExtractFrontEnd ui;
  int extractedCount = 0;
  void (*adjustNames)(char* name8, WideChar* nameW) = nullptr;
};
