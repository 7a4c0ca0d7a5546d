#include "cli/decode_ahead_thread.h"

#include "cli/memory_decode.h"

namespace {

// The 2.9 method's unpack versions; other files go to the walk's decoder.
bool isAheadMethod(const ScannedFile& file) {
  return (file.unpackVersion == 29 || file.unpackVersion == 36) && file.method != kMethodStored;
}

// What a waiting file counts against the budget: its bytes, and something
// for the record itself, so that many empty files are bounded too.
uint64_t waitingCost(const ScannedFile& file) { return file.unpackedSize + 512; }

}  // namespace

DecodeAheadThread::DecodeAheadThread() : decode_(new MemoryDecode(file_)) {
  // A failed read ends the thread's work quietly; the walk meets it itself.
  file_.setReportErrors(false);
}

DecodeAheadThread::~DecodeAheadThread() { archiveClosed(); }

void DecodeAheadThread::archiveOpened(const char* name, const WideChar* wideName, int64_t position) {
  archiveClosed();
  if (!file_.open(name, wideName, false, false)) return;
  scanned_ = false;
  finished_ = false;
  stopping_ = false;
  nextTake_ = 0;
  bytesWaiting_ = 0;
  items_.clear();
  thread_ = std::thread(&DecodeAheadThread::work, this, position);
}

void DecodeAheadThread::archiveClosed() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    threadWake_.notify_all();
    thread_.join();
  }
  items_.clear();
  spare_.clear();
  scanned_ = false;
  if (file_.isOpen()) file_.close();
}

void DecodeAheadThread::scan(int64_t position) {
  std::vector<Item> found;
  BlockChainScan chain(file_, position);
  const int64_t length = file_.length();
  ScannedFile file;
  bool continuedStream = false;
  for (int walked = 1; chain.nextFile(&file); walked++) {
    if (walked % 1024 == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
    }
    // A file that continues the stream of one before it decodes from the
    // state the walk's decoder is left in; files decoded here would be
    // missing from that state.
    if ((file.flags & kFileSolid) != 0) {
      continuedStream = true;
      break;
    }
    // Past the list's bound the chain is still walked to the end, for a
    // file that continues another's stream: files decoded here before it
    // would be missing from the walk's window.
    if (found.size() >= kMaxListedFiles) continue;
    if ((file.flags & kFlagsDecodedInline) != 0 || (file.flags & kFileDirectoryMask) == kFileDirectoryMask ||
        !isAheadMethod(file) || file.unpackedSize > kMaxAheadSize || file.packedSize > kMaxAheadSize ||
        file.dataStart + static_cast<int64_t>(file.packedSize) > length)
      continue;
    Item item;
    item.file = file;
    found.push_back(std::move(item));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!continuedStream) items_ = std::move(found);
  scanned_ = true;
}

void DecodeAheadThread::work(int64_t position) {
  scan(position);
  std::vector<uint8_t> bytes;
  for (size_t index = 0;; index++) {
    const ScannedFile* file = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (index >= items_.size()) break;
      const uint64_t cost = waitingCost(items_[index].file);
      if (!stopping_ && index >= nextTake_ && bytesWaiting_ != 0 && bytesWaiting_ + cost > kAheadBudget) {
        // Full: wait until the walk has taken half, so that the two threads
        // do not wake each other for every file.
        threadWaitsAt_ = index;
        threadWake_.wait(lock, [&] { return stopping_ || index < nextTake_ || bytesWaiting_ <= kAheadBudget / 2; });
        threadWaitsAt_ = kNotWaiting;
      }
      if (stopping_) break;
      // The walk has gone past it.
      if (index < nextTake_) continue;
      file = &items_[index].file;
    }
    // Only this thread changes the list's files after the walk above; the
    // record stays where it is.
    uint32_t crc = 0;
    const bool read = decode_->decode(*file, bytes, &crc);
    bool walkWaits;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      walkWaits = walkWaiting_;
      Item& item = items_[index];
      if (index < nextTake_) {
        // The walk went past it meanwhile.
      } else if (read) {
        item.bytes.swap(bytes);
        item.crc = crc;
        item.state = kDecoded;
        bytesWaiting_ += waitingCost(item.file);
      } else {
        item.state = kFailed;
      }
      if (bytes.capacity() == 0 && !spare_.empty()) {
        bytes.swap(spare_.back());
        spare_.pop_back();
      }
    }
    if (walkWaits) walkWake_.notify_all();
    // After a failed read the file is not trusted any further.
    if (!read) break;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  walkWake_.notify_all();
}

void DecodeAheadThread::drop(size_t index) {
  Item& item = items_[index];
  if (item.state == kDecoded) bytesWaiting_ -= waitingCost(item.file);
  item.state = kFailed;
  if (item.bytes.capacity() != 0 && item.bytes.capacity() <= kSpareCapacity && spare_.size() < kSpareBuffers) {
    spare_.emplace_back();
    spare_.back().swap(item.bytes);
  } else {
    std::vector<uint8_t>().swap(item.bytes);
  }
}

bool DecodeAheadThread::take(const DecodeKey& key, DecodedBytes* bytes) {
  if (!thread_.joinable()) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  // While the thread still walks the chain, the walk decodes for itself
  // rather than wait.
  if (!scanned_) return false;
  // Files the walk went past (and the one it took last) are done with.
  while (nextTake_ < items_.size() && items_[nextTake_].file.dataStart < key.dataStart) drop(nextTake_++);
  if (threadWaitsAt_ != kNotWaiting && (threadWaitsAt_ < nextTake_ || bytesWaiting_ <= kAheadBudget / 2))
    threadWake_.notify_all();
  if (nextTake_ >= items_.size()) return false;
  Item& item = items_[nextTake_];
  const ScannedFile& file = item.file;
  if (file.dataStart != key.dataStart || file.packedSize != key.packedSize || file.unpackedSize != key.unpackedSize ||
      file.unpackVersion != key.unpackVersion)
    return false;
  if (item.state == kQueued && !finished_) {
    walkWaiting_ = true;
    walkWake_.wait(lock, [&] { return item.state != kQueued || finished_; });
    walkWaiting_ = false;
  }
  if (item.state != kDecoded) return false;
  bytes->data = item.bytes.data();
  bytes->size = item.bytes.size();
  bytes->crc = item.crc;
  return true;
}
