/*
 * Wraps one operating-system file handle together with its narrow and wide names, its error-report
 * switch and a slot in a 256-entry process-wide table that closeAll() walks on the fatal-error
 * path. open() and the create functions set the handle, reset the read-ahead state and register
 * the file; close() reverses this and counts every call, which SavedFilePosition compares. Only
 * files opened without writing or write sharing read ahead: read(), seek(), tell() and length()
 * then work on bufferStart_, bufferFill_ and bufferAt_, and call the system only outside the
 * buffered window. The length of such a file is measured once.
 */
#include "archive/disk_file.h"

#include "archive/time_conversion.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "common/strings.h"

namespace {

// A file opened while all 256 slots are taken has no slot, so closeAll() never reaches it.
const int kOpenFileSlots = 256;
DiskFile* openFiles[kOpenFileSlots];
// A counter rather than a flag: it is nonzero only while closeAll() runs, and close() checks it to
// leave a file whose close failed in the table.
int closingAll = 0;

// The system's form of the records that are given and set, in the order
// created, accessed, modified; null for the others.
void convertTimes(const TimeRecord* created, const TimeRecord* accessed, const TimeRecord* modified,
                  os::FileTime storage[3], const os::FileTime* values[3]) {
  // The order is that of the os::setFileTimes() arguments. A record gets a system value only when
  // it is given, set and converts; otherwise its entry is null and the system leaves that time as
  // it is.
  const TimeRecord* records[3] = {created, accessed, modified};
  for (int i = 0; i < 3; i++) {
    const TimeRecord* record = records[i];
    values[i] = record != nullptr && record->isSet() && toFileTime(*record, &storage[i]) ? &storage[i] : nullptr;
  }
}

}  // namespace

// bufferStart_ -1 means the position is not known here, and knownLength_ -1 means the length has
// not been measured yet.
DiskFile::DiskFile()
    : handle_(os::kInvalidFile),
      newFile_(false),
      createdAbsent_(false),
      reportErrors_(true),
      closeCount_(0),
      slot_(-1),
      readAhead_(false),
      readBuffer_(nullptr),
      bufferStart_(-1),
      bufferFill_(0),
      bufferAt_(0),
      knownLength_(-1) {
  name_[0] = 0;
  wideName_[0] = 0;
}

// A file created here and still open counts as unfinished output and is deleted; an opened one is
// only closed. The buffer is released either way.
DiskFile::~DiskFile() {
  if (isOpen()) {
    if (newFile_) closeAndDelete();
    else close();
  }
  release(readBuffer_);
}

void DiskFile::dropReadAhead() {
  bufferStart_ = -1;
  bufferFill_ = 0;
  bufferAt_ = 0;
}

// The wide name is taken first because a missing narrow name is converted from wideName_. For
// example, a null name with wideName "a.txt" gives name_ "a.txt", or an empty name_ when the
// conversion fails.
void DiskFile::takeNames(const char* name, const WideChar* wideName) {
  if (wideName != nullptr) {
    copyTextMax(wideName_, wideName, kPathCapacity);
  } else {
    wideName_[0] = 0;
  }
  if (name != nullptr) {
    copyTextMax(name_, name, kPathCapacity);
  } else if (!os::wideToAnsi(wideName_, name_, kPathCapacity)) {
    name_[0] = 0;
  }
}

void DiskFile::registerOpen() {
  // The first open file is the first that fail() may have to close.
  setFailCleanup(closeAll);
  // A file that already holds a slot keeps it, so opening it again takes no second slot. Otherwise
  // the lowest free slot is taken.
  if (slot_ >= 0) return;
  for (int i = 0; i < kOpenFileSlots; i++) {
    if (openFiles[i] == nullptr) {
      openFiles[i] = this;
      slot_ = i;
      return;
    }
  }
  // All slots taken: the file is simply not registered.
}

void DiskFile::unregister() {
  if (slot_ < 0) return;
  openFiles[slot_] = nullptr;
  slot_ = -1;
}

bool DiskFile::open(const char* name, const WideChar* wideName, bool writable, bool shareWrite) {
  const os::FileHandle file = os::openFile(name, wideName, writable, shareWrite);
  if (file == os::kInvalidFile) return false;
  handle_ = file;
  newFile_ = false;
  createdAbsent_ = false;
  // Read-ahead is used only when neither this handle nor others may write, so bytes already
  // buffered cannot go stale. The system position of a new handle is 0, which is why bufferStart_
  // is known here.
  readAhead_ = !writable && !shareWrite;
  dropReadAhead();
  if (readAhead_) bufferStart_ = 0;  // a file opens at its start
  knownLength_ = -1;
  takeNames(name, wideName);
  registerOpen();
  return true;
}

bool DiskFile::openReported(const char* name, const WideChar* wideName) {
  if (open(name, wideName, false, false)) return true;
  char shown[kPathCapacity];
  // The reported name is the narrow one, or else the converted wide one, or else empty.
  if (name != nullptr) copyTextMax(shown, name, kPathCapacity);
  else if (wideName == nullptr || !os::wideToAnsi(wideName, shown, kPathCapacity)) shown[0] = 0;
  reportOpenFailure(shown);
  return false;
}

bool DiskFile::create(const char* name, const WideChar* wideName) {
  return takeCreated(os::createFile(name, wideName), name, wideName);
}

bool DiskFile::createNew(const char* name, const WideChar* wideName) {
  return takeCreated(os::createNewFile(name, wideName), name, wideName);
}

bool DiskFile::createIfAbsent(const char* name, const WideChar* wideName) {
  if (!takeCreated(os::createFileIfAbsent(name, wideName), name, wideName)) return false;
  // Set only after takeCreated(), which clears createdAbsent_ itself.
  createdAbsent_ = true;
  return true;
}

// Created files are writable and so never read ahead. newFile_ makes the destructor and closeAll()
// delete them if they are still open.
bool DiskFile::takeCreated(os::FileHandle file, const char* name, const WideChar* wideName) {
  if (file == os::kInvalidFile) return false;
  handle_ = file;
  newFile_ = true;
  createdAbsent_ = false;
  readAhead_ = false;
  dropReadAhead();
  knownLength_ = -1;
  takeNames(name, wideName);
  registerOpen();
  return true;
}

bool DiskFile::createReported(const char* name, const WideChar* wideName) {
  if (create(name, wideName)) return true;
  errorState().setCode(kExitCannotCreate);
  char shown[kPathCapacity];
  if (name != nullptr) copyTextMax(shown, name, kPathCapacity);
  else if (wideName == nullptr || !os::wideToAnsi(wideName, shown, kPathCapacity)) shown[0] = 0;
  reportCreateFailure(shown);
  return false;
}

// closeCount_ also rises for a file that is already closed, so any SavedFilePosition taken earlier
// does not seek back.
bool DiskFile::close() {
  if (!isOpen()) {
    closeCount_++;
    return true;
  }
  const bool closed = os::closeFile(handle_);
  // While closeAll runs, a file whose close failed stays in the table.
  if (closed || closingAll == 0) unregister();
  // The handle is forgotten even when the close failed; the failure is reported after the state is
  // cleared.
  handle_ = os::kInvalidFile;
  readAhead_ = false;
  dropReadAhead();
  knownLength_ = -1;
  if (!closed && reportErrors_) fileCloseFailed(name_);
  closeCount_++;
  return closed;
}

bool DiskFile::closeAndDelete() {
  if (isOpen()) close();
  // The delete runs by name even if the file was not open, and its result is the only one
  // returned.
  return os::deleteFile(name_, wideName_);
}

int DiskFile::read(void* buffer, int count) {
  // For a read-ahead file, a count of 0 or less returns 0 without touching the buffer or the
  // system.
  if (readAhead_ && isOpen()) {
    if (count <= 0) return 0;
    return readBuffered(static_cast<uint8_t*>(buffer), count);
  }
  const int result = os::readFile(handle_, buffer, count);
  if (result == -1) return readFailed();
  return result;
}

int DiskFile::readFailed() {
  if (reportErrors_) fileReadFailed(name_);
  return -1;
}

// Works in three stages: copy what the buffer still holds; read a large rest (at least 32768
// bytes) straight into the caller's memory; or refill 65536 bytes and keep what is left over. For
// example, with 100 bytes buffered at 4000, bufferAt_ 90 and count 30, 10 bytes are copied and
// next is 4100. A full refill then gives 20 more bytes, leaving bufferStart_ 4100, bufferFill_
// 65536, bufferAt_ 20, so tell() gives 4120.
int DiskFile::readBuffered(uint8_t* buffer, int count) {
  int done = 0;
  if (bufferStart_ >= 0) {
    const int ready = bufferFill_ - bufferAt_ < count ? bufferFill_ - bufferAt_ : count;
    if (ready > 0) copyMemory(buffer, readBuffer_ + bufferAt_, static_cast<size_t>(ready));
    bufferAt_ += ready;
    done = ready;
    if (done == count) return done;
  }
  // The buffer is used up: the system's position is where the rest starts.
  int64_t next = bufferStart_ >= 0 ? bufferStart_ + bufferFill_ : -1;
  if (next < 0 && !os::seekFile(handle_, 0, os::kSeekCurrent, &next)) next = -1;
  const int rest = count - done;
  if (rest >= kReadAheadSize / 2) {
    const int got = os::readFile(handle_, buffer + done, rest);
    dropReadAhead();
    if (got < 0) return readFailed();
    // Nothing of a direct read is kept, only where it ended.
    if (next >= 0) bufferStart_ = next + got;
    return done + got;
  }
  if (readBuffer_ == nullptr) {
    readBuffer_ = static_cast<uint8_t*>(allocate(kReadAheadSize));
    if (readBuffer_ == nullptr) outOfMemory();
  }
  const int got = os::readFile(handle_, readBuffer_, kReadAheadSize);
  dropReadAhead();
  if (got < 0) return readFailed();
  const int taken = got < rest ? got : rest;
  copyMemory(buffer + done, readBuffer_, static_cast<size_t>(taken));
  if (next < 0) {
    // The position could not be learnt: the bytes beyond the request are
    // given back to the file instead of kept.
    if (taken < got) os::seekFile(handle_, taken - got, os::kSeekCurrent, nullptr);
    return done + taken;
  }
  // At the end of the file got is 0, so the window is empty and only the bytes already copied are
  // returned.
  bufferStart_ = next;
  bufferFill_ = got;
  bufferAt_ = taken;
  return done + taken;
}

uint8_t DiskFile::readByte() {
  uint8_t byte = 0;
  // Both the end of the file and a failed read give 0, the same as a zero byte.
  if (read(&byte, 1) != 1) return 0;
  return byte;
}

void DiskFile::write(const void* buffer, int count) {
  // A count of 0 makes no system call. With error reporting off, a failed write returns silently;
  // otherwise the block is written again whenever retryWrite() allows it.
  if (count == 0) return;
  for (;;) {
    int written = 0;
    if (os::writeFile(handle_, buffer, count, &written)) return;
    if (!reportErrors_) return;
    if (!retryWrite(name_)) fileWriteFailed(name_);
    // Retry: move back over a partial write and write the whole block again.
    if (written > 0 && written < count) seek(-written, os::kSeekCurrent);
  }
}

bool DiskFile::seek(int64_t offset, int origin) {
  if (!isOpen()) return true;
  // A read-ahead seek first turns the offset into an absolute target. A target inside the window,
  // its end included, only moves bufferAt_. For example, a window at 4100 with fill 65536 takes a
  // target of 69636 as bufferAt_ 65536, and the next read refills from there.
  if (readAhead_) {
    int64_t target = offset;
    if (origin == os::kSeekCurrent) {
      const int64_t position = tell();
      if (position < 0) return false;
      target += position;
    } else if (origin == os::kSeekEnd) {
      const int64_t end = length();
      if (end < 0) return false;
      target += end;
    }
    if (bufferStart_ >= 0 && target >= bufferStart_ && target <= bufferStart_ + bufferFill_) {
      bufferAt_ = static_cast<int>(target - bufferStart_);
      return true;
    }
    dropReadAhead();
    if (os::seekFile(handle_, target, os::kSeekBegin, nullptr)) {
      bufferStart_ = target;
      return true;
    }
    if (reportErrors_) fileSeekFailed(name_);
    return false;
  }
  // Without read-ahead, a negative relative offset is made absolute from tell() or length() before
  // the system seek.
  if (offset < 0 && origin != os::kSeekBegin) {
    const int64_t base = origin == os::kSeekCurrent ? tell() : length();
    offset += base;
    origin = os::kSeekBegin;
  }
  if (os::seekFile(handle_, offset, origin, nullptr)) return true;
  if (reportErrors_) fileSeekFailed(name_);
  return false;
}

int64_t DiskFile::tell() {
  // A read-ahead file with a known window answers without a system call. Otherwise the system's
  // answer becomes bufferStart_ with an empty window, so later calls can answer from it.
  if (readAhead_ && bufferStart_ >= 0) return bufferStart_ + bufferAt_;
  int64_t position = 0;
  if (os::seekFile(handle_, 0, os::kSeekCurrent, &position)) {
    if (readAhead_) bufferStart_ = position;
    return position;
  }
  if (reportErrors_) fileSeekFailed(name_);
  return -1;
}

int64_t DiskFile::length() {
  if (readAhead_) {
    if (knownLength_ >= 0) return knownLength_;
    // The system's position goes to the end and back to where it was, so
    // that what was read ahead stays valid.
    int64_t systemPosition = bufferStart_ >= 0 ? bufferStart_ + bufferFill_ : -1;
    if (systemPosition < 0 && !os::seekFile(handle_, 0, os::kSeekCurrent, &systemPosition)) {
      if (reportErrors_) fileSeekFailed(name_);
      return -1;
    }
    int64_t end = 0;
    if (!os::seekFile(handle_, 0, os::kSeekEnd, &end) ||
        !os::seekFile(handle_, systemPosition, os::kSeekBegin, nullptr)) {
      // Once the system position may no longer be where the window says, the window is dropped
      // rather than trusted.
      dropReadAhead();
      if (reportErrors_) fileSeekFailed(name_);
      return -1;
    }
    // Measuring the length also records the position when it was unknown.
    if (bufferStart_ < 0) bufferStart_ = systemPosition;
    knownLength_ = end;
    return end;
  }
  // Without read-ahead, the length is measured on every call and the position is restored
  // afterwards.
  const int64_t saved = tell();
  int64_t end = 0;
  if (!os::seekFile(handle_, 0, os::kSeekEnd, &end)) {
    if (reportErrors_) fileSeekFailed(name_);
    return -1;
  }
  seek(saved, os::kSeekBegin);
  return end;
}

void DiskFile::preallocate(int64_t size) {
  // Seeking to size and truncating there sets the file's length to size. The position is 0
  // afterwards either way.
  if (os::seekFile(handle_, size, os::kSeekBegin, nullptr)) os::truncateFile(handle_);
  seek(0, os::kSeekBegin);
}

bool DiskFile::truncate() { return os::truncateFile(handle_); }

bool DiskFile::setTimes(const TimeRecord* modified, const TimeRecord* created, const TimeRecord* accessed) {
  // A closed file gets no times and gives false.
  if (!isOpen()) return false;
  os::FileTime times[3];
  const os::FileTime* values[3];
  convertTimes(created, accessed, modified, times, values);
  return os::setFileTimes(handle_, values[0], values[1], values[2]);
}

bool DiskFile::setAttributes(uint32_t attributes) { return os::setAttributes(name_, wideName_, attributes); }

bool DiskFile::closeWithAttributes(uint32_t attributes) {
  // createdAbsent_ chooses the system call for a file made by createIfAbsent(). If the handle call
  // fails or the file is closed, the attributes are set by name after closing; the result is the
  // close's, whatever happens to the attributes.
  if (isOpen() && (createdAbsent_ ? os::setNewFileAttributes(handle_, attributes)
                                  : os::setOpenFileAttributes(handle_, attributes)))
    return close();
  const bool closed = close();
  setAttributes(attributes);
  return closed;
}

bool DiskFile::closeWithTimesAndAttributes(const TimeRecord* modified, const TimeRecord* created,
                                           const TimeRecord* accessed, uint32_t attributes) {
  if (isOpen()) {
    os::FileTime times[3];
    const os::FileTime* values[3];
    convertTimes(created, accessed, modified, times, values);
    // If the combined call fails, the times are set on the handle alone, and closeWithAttributes()
    // then tries the attributes on the handle and after that by name.
    if (os::setOpenFileTimesAndAttributes(handle_, values[0], values[1], values[2], attributes)) return close();
    os::setFileTimes(handle_, values[0], values[1], values[2]);
  }
  return closeWithAttributes(attributes);
}

// Files made by createIfAbsent() are regular files, so they give false without a system call;
// closed files also give false.
bool DiskFile::isDevice() { return isOpen() && !createdAbsent_ && os::isDevice(handle_); }

// Error reporting is turned off for each file before it is closed, so no failure is reported here.
// Raising closingAll keeps a failed close in its slot, and only files whose close, or deletion for
// new files, succeeded are unregistered. The result is false when any of these failed.
bool DiskFile::closeAll() {
  closingAll++;
  bool allClosed = true;
  for (DiskFile*& slot : openFiles) {
    DiskFile* file = slot;
    if (file == nullptr) continue;
    file->reportErrors_ = false;
    const bool done = file->newFile_ ? file->closeAndDelete() : file->close();
    if (done) file->unregister();
    else allClosed = false;
  }
  closingAll--;
  return allClosed;
}
