/*
 * Reads and packs whole files on a pool of workers. readAndPack loads a file at its listed size,
 * checks that it did not change, sums its CRC and compresses it. PackWorkers queues one job per
 * file on an OrderedJobQueue and counts the files and bytes queued until takeNext hands the
 * results back in submission order.
 */
#include "cli/pack_workers.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "common/error_state.h"
#include "crypt/crc32.h"

WholeFileResult readAndPack(Compressor& compressor, const std::string& diskPath, const std::string& archivePath,
                            uint64_t size) {
  WholeFileResult result;
  // One read of the size the listing gave, and a byte more to see whether
  // the file grew since.
  std::FILE* in = std::fopen(diskPath.c_str(), "rb");
  size_t got = 0;
  // A failed open counts as a read error.
  bool grew = false, readError = in == nullptr;
  if (in) {
    result.data.resize(size_t(size));
    while (got < result.data.size()) {
      const size_t n = std::fread(result.data.data() + got, 1, result.data.size() - got, in);
      if (n == 0) break;
      got += n;
    }
    // One more byte after the listed size means the file grew since it was listed.
    grew = std::fgetc(in) != EOF;
    readError = std::ferror(in) != 0;
    std::fclose(in);
  }
  if (readError) {
    result.error = kExitOpenError;
    result.message = "cannot read " + diskPath;
    return result;
  }
  // A short read without an error means the file shrank: listed at 100 bytes with 90 read, it is
  // reported as changed.
  if (got != size || grew) {
    result.error = kExitOpenError;
    result.message = diskPath + " changed while it was being stored";
    return result;
  }
  result.crc = crc32Of(result.data.data(), result.data.size());
  try {
    result.packed = compressor.packFile(archivePath, result.data);
  } catch (const std::exception& failure) {
    // A fault of the packer itself: nothing is written for it.
    result.error = kExitFatal;
    result.message = "cannot pack " + diskPath + ": " + failure.what();
  }
  return result;
}

PackWorkers::PackWorkers(const CompressionSettings& settings, int threads) : workers_(size_t(threads)) {
  for (int i = 0; i < threads; i++) {
    // Each worker makes its compressor on its own thread, at its first file.
    std::shared_ptr<std::unique_ptr<Compressor>> compressor = std::make_shared<std::unique_ptr<Compressor>>();
    jobs_.addWorker([settings, compressor](Job& job) {
      if (!*compressor) *compressor = std::make_unique<Compressor>(settings);
      job.result = readAndPack(**compressor, job.diskPath, job.archivePath, job.size);
    });
  }
}

PackWorkers::~PackWorkers() { jobs_.stop(); }

void PackWorkers::submit(const std::string& diskPath, const std::string& archivePath, uint64_t size) {
  std::unique_ptr<Job> job(new Job);
  job->diskPath = diskPath;
  job->archivePath = archivePath;
  job->size = size;
  jobs_.submit(std::move(job));
  queuedBytes_ += size;
  queuedFiles_++;
}

bool PackWorkers::hasRoomFor(uint64_t size) const {
  // With 4 workers, the first 8 queued files always fit; beyond that, up to 128 files while their
  // bytes stay within 64 MiB.
  if (queuedFiles_ < 2 * workers_) return true;
  return queuedFiles_ < kQueuedFilesPerWorker * workers_ && queuedBytes_ + size <= kQueuedBytesPerWorker * workers_;
}

WholeFileResult PackWorkers::takeNext() {
  std::unique_ptr<Job> job = jobs_.takeNext();
  queuedBytes_ -= job->size;
  queuedFiles_--;
  return std::move(job->result);
}
