// Decodes the small files of an archive on a second thread while the
// extraction creates, writes and closes the ones before them: the walk of
// the CLI's Extractor takes the bytes ready here (extract/decoded_ahead.h)
// and stays the only one to report, ask and write, in the same order as
// without this thread.
//
// Kept simple on purpose. The thread reads the archive file through a
// handle of its own and walks its block chain in silence (a volume where a
// file continues another's stream is left alone altogether); it decodes
// only files of at most kMaxAheadSize, packed with the 2.9 method, not
// encrypted, not split across volumes, whose packed data lies wholly in the
// file. Anything else, and anything that fails here, the walk decodes
// itself. Decoded bytes wait in memory up to kAheadBudget; files the walk
// then passes over (not selected, not replaced) only cost the time spent.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/block_chain_scan.h"
#include "archive/disk_file.h"
#include "extract/decoded_ahead.h"

class MemoryDecode;

class DecodeAheadThread : public DecodedAhead {
 public:
  // Files up to this unpacked (and packed) size are decoded ahead.
  static const uint64_t kMaxAheadSize = 1 << 20;
  // Files listed for decoding ahead, at most: the list takes memory in
  // proportion (about 72 bytes a file), and an archive of nothing but
  // file headers must not make it grow with its length. Later files are
  // decoded by the walk.
  static const size_t kMaxListedFiles = 1 << 16;
  // Decoded bytes waiting for the walk, at most (one file more when it
  // waits alone).
  static const uint64_t kAheadBudget = 4 << 20;
  // Buffers kept for reuse: so many, of at most so many bytes each.
  static const size_t kSpareBuffers = 32;
  static const size_t kSpareCapacity = 64 << 10;

  DecodeAheadThread();
  ~DecodeAheadThread();
  DecodeAheadThread(const DecodeAheadThread&) = delete;
  DecodeAheadThread& operator=(const DecodeAheadThread&) = delete;

  void archiveOpened(const char* name, const WideChar* wideName, int64_t position) override;
  void archiveClosed() override;
  bool take(const DecodeKey& key, DecodedBytes* bytes) override;

 private:
  enum State { kQueued, kDecoded, kFailed };
  struct Item {
    ScannedFile file;
    State state = kQueued;
    std::vector<uint8_t> bytes;
    uint32_t crc = 0;
  };

  // The thread: the walk of the chain, then the files in their order.
  void work(int64_t position);
  void scan(int64_t position);
  // Frees the bytes of item `index` (under the lock).
  void drop(size_t index);

  static const size_t kNotWaiting = ~size_t(0);

  DiskFile file_;
  std::unique_ptr<MemoryDecode> decode_;
  std::thread thread_;

  std::mutex mutex_;
  // Each thread sleeps on its own condition, and is woken only when it
  // sleeps (the flags below) and what it waits for has come.
  std::condition_variable walkWake_;
  std::condition_variable threadWake_;
  bool walkWaiting_ = false;
  // The item the thread waits to decode, or kNotWaiting.
  size_t threadWaitsAt_ = kNotWaiting;
  // Filled once by the thread's walk (`scanned_`), then read by both.
  std::vector<Item> items_;
  bool scanned_ = false;
  // The thread has ended (stopped, or a read failed).
  bool finished_ = false;
  bool stopping_ = false;
  // The first item the walk may still ask for.
  size_t nextTake_ = 0;
  uint64_t bytesWaiting_ = 0;
  // Buffers of files done with, for the next files: small files need no
  // allocation of their own.
  std::vector<std::vector<uint8_t>> spare_;
};
