// Attributes, folders and full paths on POSIX. Of the Windows attributes only
// read-only has a counterpart, the write permission of a file; the folder and
// archive bits are derived from the kind of entry.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os.h"
#include "os/posix/new_file_mode.h"
#include "os/posix/system_name.h"

namespace os {
namespace {

const uint32_t kAttributeArchive = 0x20;
const mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Appends one component to a path being normalised, or goes up for "..".
// False when the result would not fit.
bool addComponent(char* out, int* length, int capacity, const char* component, int size) {
  if (size == 0 || (size == 1 && component[0] == '.')) return true;
  if (size == 2 && component[0] == '.' && component[1] == '.') {
    while (*length > 1 && out[*length - 1] != '/') (*length)--;
    if (*length > 1) (*length)--;  // the separator before the removed component
    out[*length] = 0;
    return true;
  }
  const int needed = (*length > 1 ? 1 : 0) + size;
  if (*length + needed >= capacity) return false;
  if (*length > 1) out[(*length)++] = '/';
  for (int i = 0; i < size; i++) out[(*length)++] = component[i];
  out[*length] = 0;
  return true;
}

// Adds the components of `path` to `out`.
bool addComponents(char* out, int* length, int capacity, const char* path) {
  while (*path != 0) {
    while (*path == '/') path++;
    const char* end = path;
    while (*end != 0 && *end != '/') end++;
    if (!addComponent(out, length, capacity, path, static_cast<int>(end - path))) return false;
    path = end;
  }
  return true;
}

}  // namespace

uint32_t getAttributes(const char* name, const WideChar* wideName) {
  const SystemPath path(name, wideName);
  struct stat info;
  if (!path.ok() || fstatat(path.folder(), path.leaf(), &info, path.atFlag()) != 0) return kNoAttributes;
  // Where links are not followed, a link is an entry like a file.
  if (S_ISDIR(info.st_mode)) return kAttributeFolder;
  return kAttributeArchive | ((info.st_mode & S_IWUSR) == 0 ? kAttributeReadOnly : 0);
}

namespace {

// The permissions that give an entry of mode `mode` the attributes: the
// read-only attribute takes every write permission, its absence gives the
// owner's back.
mode_t modeFor(mode_t mode, uint32_t attributes) {
  mode_t wanted = mode & 07777;
  if ((attributes & kAttributeReadOnly) != 0) wanted &= ~kWriteBits;
  else if ((wanted & S_IWUSR) == 0) wanted |= S_IWUSR;
  return wanted;
}

}  // namespace

bool setAttributes(const char* name, const WideChar* wideName, uint32_t attributes) {
  const SystemPath path(name, wideName);
  struct stat info;
  if (!path.ok() || fstatat(path.folder(), path.leaf(), &info, path.atFlag()) != 0) return false;
  // A link has no permissions of its own; its target is not ours to change.
  if (S_ISLNK(info.st_mode)) return false;
  // Windows does not keep anyone from creating files in a read-only folder;
  // taking a folder's write permission would, so folders keep theirs.
  if (S_ISDIR(info.st_mode)) return true;
  const mode_t wanted = modeFor(info.st_mode, attributes);
  return wanted == (info.st_mode & 07777) || fchmodat(path.folder(), path.leaf(), wanted, path.atFlag()) == 0;
}

bool setOpenFileAttributes(FileHandle file, uint32_t attributes) {
  // An open file is neither a link nor a folder.
  struct stat info;
  if (fstat(static_cast<int>(file), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return true;
  const mode_t wanted = modeFor(info.st_mode, attributes);
  return wanted == (info.st_mode & 07777) || fchmod(static_cast<int>(file), wanted) == 0;
}

bool setNewFileAttributes(FileHandle file, uint32_t attributes) {
  mode_t mode = 0;
  if (!takeNewFileMode(static_cast<int>(file), &mode)) return setOpenFileAttributes(file, attributes);
  const mode_t wanted = modeFor(mode, attributes);
  return wanted == mode || fchmod(static_cast<int>(file), wanted) == 0;
}

// futimens and fchmod are two calls whatever is asked: the caller makes them.
bool setOpenFileTimesAndAttributes(FileHandle, const FileTime*, const FileTime*, const FileTime*, uint32_t) {
  return false;
}

bool createFolder(const char* name, const WideChar* wideName) {
  const SystemPath path(name, wideName);
  return path.ok() && mkdirat(path.folder(), path.leaf(), 0777) == 0;
}

bool fullPath(const char* path, char* out, int capacity) {
  char name[kSystemNameCapacity];
  systemName(path, nullptr, name);
  if (name[0] == 0 || capacity < 2) {
    errno = ENOENT;
    return false;
  }
  out[0] = '/';
  out[1] = 0;
  int length = 1;
  if (name[0] != '/') {
    char current[kSystemNameCapacity];
    if (getcwd(current, sizeof(current)) == nullptr) return false;
    if (!addComponents(out, &length, capacity, current)) return false;
  }
  if (!addComponents(out, &length, capacity, name)) return false;
  // A trailing separator stays, as it names a folder.
  const int nameLength = static_cast<int>(strlen(name));
  if (name[nameLength - 1] == '/' && length > 1) {
    if (length + 1 >= capacity) return false;
    out[length++] = '/';
    out[length] = 0;
  }
  return true;
}

bool lastErrorIsNotFound() { return errno == ENOENT || errno == ENOTDIR; }
bool lastErrorIsNoMoreFiles() { return errno == kNoMoreFilesError; }

}  // namespace os
