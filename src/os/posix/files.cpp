/*
 * POSIX file calls behind os.h, each resolving its name through SystemPath into a folder
 * descriptor and a leaf for the *at calls; handles are plain descriptors. Reads, writes and random
 * bytes retry on EINTR and loop over partial results. createFileIfAbsent keeps a resolved folder
 * for later calls and drops it on any failure.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os.h"
#include "os/posix/new_file_mode.h"
#include "os/posix/system_name.h"

namespace os {

// shareWrite is ignored, as POSIX has no share modes.
FileHandle openFile(const char* name, const WideChar* wideName, bool writable, bool) {
  const SystemPath path(name, wideName);
  if (!path.ok()) return kInvalidFile;
  const int fd = openat(path.folder(), path.leaf(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | path.openFlag());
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
  const SystemPath path(name, wideName);
  if (!path.ok()) return kInvalidFile;
  // O_TRUNC empties an existing file; the ELOOP retry below is tried only for confined paths and
  // uses O_EXCL, which fails rather than follows if something reappears under the name.
  int fd = openat(path.folder(), path.leaf(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | path.openFlag(), 0666);
  // A link in the last component is replaced, not written through.
  if (fd < 0 && errno == ELOOP && path.confined() && unlinkat(path.folder(), path.leaf(), 0) == 0)
    fd = openat(path.folder(), path.leaf(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd < 0 ? kInvalidFile : fd;
}

FileHandle createNewFile(const char* name, const WideChar* wideName) {
  const SystemPath path(name, wideName);
  if (!path.ok()) return kInvalidFile;
  // O_CREAT with O_EXCL fails on any existing entry and does not follow a final link.
  const int fd = openat(path.folder(), path.leaf(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd < 0 ? kInvalidFile : fd;
}

FileHandle createFileIfAbsent(const char* name, const WideChar* wideName) {
  const SystemPath path(name, wideName, SystemPath::kReuseFolder);
  // A path that cannot be resolved is treated like a failed open, so both forget the reused
  // folder.
  const int fd = path.ok() ? openat(path.folder(), path.leaf(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666) : -1;
  if (fd >= 0) {
    noteNewFile(fd, path);
    return fd;
  }
  // The caller looks at the name now; its next walk starts afresh.
  SystemPath::forgetReusedFolder();
  return kInvalidFile;
}

bool replaceFile(const char* from, const WideChar* fromWide, const char* to, const WideChar* toWide) {
  const SystemPath source(from, fromWide);
  const SystemPath target(to, toWide);
  if (!source.ok() || !target.ok()) return false;
  // rename replaces the entry at the target, a link itself rather than what it points to, and
  // fails when the target is a folder and the source is not.
  return renameat(source.folder(), source.leaf(), target.folder(), target.leaf()) == 0;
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
    // A zero-byte write ends the loop instead of spinning; total then falls short and the call
    // returns false.
    if (result <= 0) break;
    total += static_cast<int>(result);
  }
  if (written != nullptr) *written = total;
  return total == count;
}

bool seekFile(FileHandle file, int64_t offset, int origin, int64_t* position) {
  // Any origin other than begin or current is taken as the end.
  const int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(static_cast<int>(file), static_cast<off_t>(offset), whence);
  if (result < 0) return false;
  if (position != nullptr) *position = result;
  return true;
}

bool closeFile(FileHandle file) { return ::close(static_cast<int>(file)) == 0; }

bool truncateFile(FileHandle file) {
  // Cuts the file at the current pointer, so the caller seeks to the wanted length first.
  const off_t position = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
  return position >= 0 && ::ftruncate(static_cast<int>(file), position) == 0;
}

bool isDevice(FileHandle file) {
  struct stat info;
  return fstat(static_cast<int>(file), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

bool namesDevice(const char* name, const WideChar* wideName) {
  const SystemPath path(name, wideName);
  struct stat info;
  if (!path.ok() || fstatat(path.folder(), path.leaf(), &info, path.atFlag()) != 0) return false;
  // Unlike isDevice, block devices and sockets count too; path.atFlag() is passed on to the
  // lookup.
  return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode);
}

bool deleteFile(const char* name, const WideChar* wideName) {
  const SystemPath path(name, wideName);
  // A flag of 0 makes unlinkat refuse folders, so only non-folder entries are deleted.
  return path.ok() && unlinkat(path.folder(), path.leaf(), 0) == 0;
}

bool randomBytes(void* buffer, int count) {
  char* out = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t got = getrandom(out, static_cast<size_t>(count), 0);
    if (got < 0 && errno == EINTR) continue;
    // getrandom without flags waits until the system pool is ready; a zero result stops the loop
    // rather than spinning.
    if (got <= 0) return false;
    out += got;
    count -= static_cast<int>(got);
  }
  return true;
}

}  // namespace os
