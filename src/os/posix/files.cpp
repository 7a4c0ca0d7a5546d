#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os.h"
#include "os/posix/system_name.h"

namespace os {

FileHandle openFile(const char* name, const WideChar* wideName, bool writable, bool) {
  char buffer[kSystemNameCapacity];
  const int fd = ::open(systemName(name, wideName, buffer), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return kInvalidFile;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {  // Windows refuses to open folders as files
    ::close(fd);
    errno = EISDIR;
    return kInvalidFile;
  }
  return fd;
}

FileHandle createFile(const char* name, const WideChar* wideName) {
  char buffer[kSystemNameCapacity];
  const int fd = ::open(systemName(name, wideName, buffer), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? kInvalidFile : fd;
}

int readFile(FileHandle file, void* buffer, int count) {
  for (;;) {
    const ssize_t result = ::read(static_cast<int>(file), buffer, static_cast<size_t>(count));
    if (result < 0 && errno == EINTR) continue;
    return result < 0 ? -1 : static_cast<int>(result);
  }
}

bool writeFile(FileHandle file, const void* buffer, int count, int* written) {
  int total = 0;
  while (total < count) {
    const ssize_t result = ::write(static_cast<int>(file), static_cast<const char*>(buffer) + total,
                                   static_cast<size_t>(count - total));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) break;
    total += static_cast<int>(result);
  }
  if (written != nullptr) *written = total;
  return total == count;
}

bool seekFile(FileHandle file, int64_t offset, int origin, int64_t* position) {
  const int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(static_cast<int>(file), static_cast<off_t>(offset), whence);
  if (result < 0) return false;
  if (position != nullptr) *position = result;
  return true;
}

bool closeFile(FileHandle file) { return ::close(static_cast<int>(file)) == 0; }

bool truncateFile(FileHandle file) {
  const off_t position = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
  return position >= 0 && ::ftruncate(static_cast<int>(file), position) == 0;
}

bool isDevice(FileHandle file) {
  struct stat info;
  return fstat(static_cast<int>(file), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

bool deleteFile(const char* name, const WideChar* wideName) {
  char buffer[kSystemNameCapacity];
  return ::unlink(systemName(name, wideName, buffer)) == 0;
}

}  // namespace os
