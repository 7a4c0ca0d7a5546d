#include "cli/pack_workers.h"

#include <exception>
#include <fstream>
#include <iterator>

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
  for (int i = 0; i < threads; i++) threads_.emplace_back(&PackWorkers::work, this, settings);
}

PackWorkers::~PackWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  jobReady_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PackWorkers::submit(const std::string& diskPath, const std::string& archivePath, uint64_t size) {
  std::unique_ptr<Job> job(new Job);
  job->diskPath = diskPath;
  job->archivePath = archivePath;
  job->size = size;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  jobReady_.notify_one();
}

size_t PackWorkers::queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size();
}

WholeFileResult PackWorkers::takeNext() {
  std::unique_lock<std::mutex> lock(mutex_);
  jobDone_.wait(lock, [this] { return !jobs_.empty() && jobs_.front()->done; });
  WholeFileResult result = std::move(jobs_.front()->result);
  jobs_.pop_front();
  return result;
}

void PackWorkers::work(const CompressionSettings& settings) {
  Compressor compressor(settings);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job* job = nullptr;
    jobReady_.wait(lock, [&] {
      if (stopping_) return true;
      for (const std::unique_ptr<Job>& queued : jobs_) {
        if (!queued->started) {
          job = queued.get();
          return true;
        }
      }
      return false;
    });
    if (stopping_) return;
    job->started = true;
    lock.unlock();
    WholeFileResult result = readAndPack(compressor, job->diskPath, job->archivePath, job->size);
    lock.lock();
    job->result = std::move(result);
    job->done = true;
    jobDone_.notify_all();
  }
}
