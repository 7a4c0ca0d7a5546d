// One open operating-system file with its names and its error policy. Every
// open file is listed in a process-wide table so that the fatal-error path can
// close them all, deleting output that was still being written.
//
// A file opened only for reading (an archive) is read through a read-ahead
// buffer: block headers and the small data areas between them come out of
// one large read, and seeks and position queries inside what was read cost
// no system call. Reads as large as half the buffer go straight to the
// caller. Positions, results at the end of the file and error reports are
// those of reading the file directly.
#pragma once

#include "common/types.h"
#include "os/os.h"
#include "unpack/unpacked_sink.h"

struct TimeRecord;

class DiskFile : public UnpackedSink {
 public:
  DiskFile();
  virtual ~DiskFile();

  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  // Opens an existing file for reading (and writing when `writable`).
  bool open(const char* name, const WideChar* wideName, bool writable, bool shareWrite);
  // open(); reports "Cannot open %s" on failure.
  bool openReported(const char* name, const WideChar* wideName);
  // Creates or truncates a file; it is deleted if destroyed while still open.
  bool create(const char* name, const WideChar* wideName);
  // Creates a file that does not exist yet; anything under the name, a link
  // included, makes it fail. Deleted like create()'s if destroyed while open.
  bool createNew(const char* name, const WideChar* wideName);
  // createNew() where the system allows it without a look at the name
  // first (os::createFileIfAbsent); false means the caller has to look.
  // Its attributes are then known until closeWithAttributes(), so nothing
  // else may change them meanwhile.
  bool createIfAbsent(const char* name, const WideChar* wideName);
  // create(); records code 9 and reports "Cannot create %s" on failure.
  bool createReported(const char* name, const WideChar* wideName);
  bool close();
  bool closeAndDelete();

  // Bytes read (0 at the end); -1 only when errors are not reported.
  int read(void* buffer, int count);
  // The size of the read-ahead buffer: one system call reads this much.
  static const int kReadAheadSize = 65536;
  uint8_t readByte();
  void write(const void* buffer, int count);
  bool seek(int64_t offset, int origin);
  int64_t tell();
  int64_t length();
  void preallocate(int64_t size);
  bool truncate();
  // Sets the open file's times from the records that are given and set; the
  // others stay as they are.
  bool setTimes(const TimeRecord* modified, const TimeRecord* created, const TimeRecord* accessed);
  // The attributes of the file, by its names.
  bool setAttributes(uint32_t attributes);
  // Closes the file and gives it the attributes: through the handle before
  // closing where the system can (the path is not looked up again), by its
  // names after closing otherwise.
  bool closeWithAttributes(uint32_t attributes);
  // setTimes() and closeWithAttributes() in one: where the system sets
  // times and attributes together on the handle, with one call.
  bool closeWithTimesAndAttributes(const TimeRecord* modified, const TimeRecord* created, const TimeRecord* accessed,
                                   uint32_t attributes);
  bool isDevice();
  // An item's unpacked bytes, when it is extracted into this file.
  void writeUnpackedBytes(const uint8_t* data, size_t size) override { write(data, static_cast<int>(size)); }
  bool isOpen() const { return handle_ != os::kInvalidFile; }

  const char* name() const { return name_; }
  const WideChar* wideName() const { return wideName_; }
  int closeCount() const { return closeCount_; }
  void setReportErrors(bool report) { reportErrors_ = report; }
  bool reportErrors() const { return reportErrors_; }
  bool isNewFile() const { return newFile_; }

  // Closes every registered file, deleting the ones being created. True when
  // every close succeeded.
  static bool closeAll();

 protected:
  os::FileHandle handle() const { return handle_; }

 private:
  void takeNames(const char* name, const WideChar* wideName);
  // Forgets what was read ahead (a new file, a closed one).
  void dropReadAhead();
  // Reads count bytes through the buffer (count > 0, the file open).
  int readBuffered(uint8_t* buffer, int count);
  // Reports a failed read as read() always did; -1.
  int readFailed();
  bool takeCreated(os::FileHandle file, const char* name, const WideChar* wideName);
  void registerOpen();
  void unregister();

  os::FileHandle handle_;
  bool newFile_;
  // Made by createIfAbsent(): a regular file, no device.
  bool createdAbsent_;
  bool reportErrors_;
  char name_[kPathCapacity];
  WideChar wideName_[kPathCapacity];
  int closeCount_;
  // The file's place in the table of open files, -1 when it has none.
  int slot_;
  // The read-ahead state. bufferStart_ is the file position of the
  // buffer's first byte, or -1 when the position is not known here (the
  // system's position is the file's then); otherwise the system's position
  // is bufferStart_ + bufferFill_ and the file's is bufferStart_ +
  // bufferAt_. The length of a file opened only for reading is measured
  // once: it is open without write sharing, so nobody changes it meanwhile.
  bool readAhead_;
  uint8_t* readBuffer_;
  int64_t bufferStart_;
  int bufferFill_;
  int bufferAt_;
  int64_t knownLength_;
};

// Remembers a file's position and returns to it when it goes out of scope,
// unless the file was closed (and perhaps re-opened on another volume)
// meanwhile.
class SavedFilePosition {
 public:
  explicit SavedFilePosition(DiskFile& file)
      : file_(file), position_(file.tell()), closeCount_(file.closeCount()) {}
  ~SavedFilePosition() {
    if (file_.closeCount() == closeCount_) file_.seek(position_, os::kSeekBegin);
  }

 private:
  DiskFile& file_;
  int64_t position_;
  int closeCount_;
};
