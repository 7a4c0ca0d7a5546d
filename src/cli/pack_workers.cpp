#include "cli/pack_workers.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/error_state.h"
#include "crypt/crc32.h"

WholeFileResult readAndPack(Compressor& compressor, const std::string& diskPath, const std::string& archivePath,
                            uint64_t size) {
  WholeFileResult result;
  std::ifstream in(diskPath, std::ios::binary);
  if (in) result.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) {
    result.error = kExitOpenError;
    result.message = "cannot read " + diskPath;
    return result;
  }
  if (result.data.size() != size) {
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

PackWorkers::PackWorkers(const CompressionSettings& settings, int threads) {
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
}

size_t PackWorkers::queued() const { return jobs_.size(); }

WholeFileResult PackWorkers::takeNext() { return std::move(jobs_.takeNext()->result); }
