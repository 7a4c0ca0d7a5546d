// Reads and packs whole files on worker threads, each worker with a
// Compressor of its own, while the calling thread writes the archive in
// order. Files of a non-solid archive do not depend on each other and the
// compressor starts afresh for each, so a file packs to the same bytes on
// any worker: the archive is the same whatever the number of threads.
// Results come back in the order the files were queued; the caller queues
// a file only while `hasRoomFor` says so, which bounds the memory (a file
// and its packed bytes per queued file, a compressor per worker).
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

  // Whether a file of `size` bytes may be queued now. Two files per worker
  // always may, so that each worker has the next one while the writer
  // waits for the oldest; beyond that, files while the queued bytes stay
  // within kQueuedBytesPerWorker per worker. A large file at the front
  // then no longer leaves the other workers idle once the few files
  // behind it are packed.
  bool hasRoomFor(uint64_t size) const;
  void submit(const std::string& diskPath, const std::string& archivePath, uint64_t size);
  // The oldest file not taken yet, once it is packed.
  WholeFileResult takeNext();

  static const uint64_t kQueuedBytesPerWorker = uint64_t(16) << 20;
  static const size_t kQueuedFilesPerWorker = 32;

 private:
  struct Job {
    std::string diskPath, archivePath;
    uint64_t size = 0;
    WholeFileResult result;
  };

  const size_t workers_;
  uint64_t queuedBytes_ = 0;  // of the files submitted and not taken
  size_t queuedFiles_ = 0;
  OrderedJobQueue<Job> jobs_;
};
