// Feeds arbitrary files to the archive reader: recognition, the comment and
// a walk over every block, reading the data of every sub-block. Nothing here
// may crash, read outside a buffer or end the process: the fatal paths need
// a failing file system, a refused password or exhausted memory, and the
// front end below answers every password prompt.
//
// Inputs with encrypted headers cost a key derivation (a quarter million
// SHA-1 rounds) for every new salt, which under the sanitizers makes a run
// of the regular corpus several times longer; their seed therefore lives in
// tests/fuzz/seeds_slow/archive_reader_fuzzer for longer runs by hand.
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "archive/archive_reader.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/messages.h"

namespace {

class FuzzFrontEnd : public FrontEnd {
 public:
  const char* messageText(int id) override { return builtInMessage(id); }
  void logError(const char*) override {}
  void logLine(const char*) override {}
  void logText(const char*) override {}
  bool fileStart(const char*, bool) override { return true; }
  void progress(uint64_t, uint64_t, uint64_t, uint64_t) override {}
  void pumpOne() override {}
  bool stopRequested() override { return false; }
  bool askPassword(int, const char*, char* password, int capacity) override {
    snprintf(password, capacity, "%s", "fuzz");
    return true;
  }
  bool askNextVolume(char*) override { return false; }
  int askReplace(char*, uint32_t, uint32_t) override { return kReplaceNo; }
  bool retryWrite(const char*) override { return false; }
  void finishAndWait() override {}
};

std::string inputPath() {
  return "/tmp/vok-archive-reader-fuzz-" + std::to_string(getpid()) + ".bin";
}

bool writeInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFrontEnd frontEndForFuzzing;
  static const std::string path = inputPath();
  setFrontEnd(&frontEndForFuzzing);
  if (!writeInput(path, data, size)) return 0;
  errorState().reset();

  ArchiveReader reader;
  if (!reader.openArchive(path.c_str(), nullptr)) return 0;
  // The reader caps what it holds in memory (common/resource_limits.h):
  // a declared size is read as the archive gives it.
  DynArray<uint8_t> comment;
  reader.readComment(comment);
  for (int blocks = 0; blocks < 100000 && reader.readBlock() != 0; blocks++) {
    if (reader.blockType == kBlockFile) {
      reader.isDirectory();
      reader.isVolumeLabel();
      reader.normalizeAttributes();
    } else if (reader.blockType == kBlockSub) {
      DynArray<uint8_t> out;
      reader.readSubBlockData(&out, nullptr);
    }
    reader.skipBlock();
  }
  return 0;
}
