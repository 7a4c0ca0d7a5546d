// Reads and packs whole files on worker threads, each worker with a
// Compressor of its own, while the calling thread writes the archive in
// order. Files of a non-solid archive do not depend on each other and the
// compressor starts afresh for each, so a file packs to the same bytes on
// any worker: the archive is the same whatever the number of threads.
// Results come back in the order the files were queued; the caller keeps
// the queue short, which bounds the memory (a file and its packed bytes
// per queued file, a compressor per worker).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/compressor.h"
#include "pack/ordered_job_queue.h"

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
    WholeFileResult result;
  };

  OrderedJobQueue<Job> jobs_;
};
