// Reads and packs whole files on worker threads, each worker with a
// Compressor of its own, while the calling thread writes the archive in
// order. Files of a non-solid archive do not depend on each other and the
// compressor starts afresh for each, so a file packs to the same bytes on
// any worker: the archive is the same whatever the number of threads.
// Results come back in the order the files were queued; the caller keeps
// the queue short, which bounds the memory (a file and its packed bytes
// per queued file, a compressor per worker).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pack/compressor.h"

struct WholeFileResult {
  int error = -1;        // an exit code when the file could not be read or packed
  std::string message;   // what went wrong
  std::vector<uint8_t> data;  // the file as read
  uint32_t crc = 0;
  PackedFile packed;
};

// Reads the file (expected to hold `size` bytes) and packs it.
WholeFileResult readAndPack(Compressor& compressor, const std::string& diskPath, const std::string& archivePath,
                            uint64_t size);

class PackWorkers {
 public:
  PackWorkers(const CompressionSettings& settings, int threads);
  ~PackWorkers();  // waits for the files being packed, drops the rest
  PackWorkers(const PackWorkers&) = delete;
  PackWorkers& operator=(const PackWorkers&) = delete;

  void submit(const std::string& diskPath, const std::string& archivePath, uint64_t size);
  // The oldest file not taken yet, once it is packed.
  WholeFileResult takeNext();
  // Files queued and not taken.
  size_t queued() const;

 private:
  struct Job {
    std::string diskPath, archivePath;
    uint64_t size = 0;
    bool started = false, done = false;
    WholeFileResult result;
  };
  void work(const CompressionSettings& settings);

  mutable std::mutex mutex_;
  std::condition_variable jobReady_, jobDone_;
  std::deque<std::unique_ptr<Job>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
