#include "os/extras.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/posix/system_name.h"

namespace os {

bool moveFile(const char* from, const char* to) {
  char fromName[kSystemNameCapacity];
  char toName[kSystemNameCapacity];
  const char* source = systemName(from, nullptr, fromName);
  const char* target = systemName(to, nullptr, toName);
  // Windows does not replace an existing file when it renames.
  struct stat info;
  if (lstat(target, &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(source, target) == 0;
}

bool hasFileSecurity() { return false; }
bool hasFileStreams() { return false; }
bool currentVolumeHasStreams() { return false; }

bool setFileSecurity(const char*, const WideChar*, uint32_t, const void*) {
  errno = ENOTSUP;
  return false;
}

bool enableSecurityPrivileges(bool* securityHeld) {
  *securityHeld = false;
  return false;
}

bool setTimesByName(const char* name, const WideChar* wideName, const FileTime* created, const FileTime* accessed,
                    const FileTime* modified) {
  const FileHandle file = openFile(name, wideName, true, true);
  if (file == kInvalidFile) return false;
  const bool set = setFileTimes(file, created, accessed, modified);
  closeFile(file);
  return set;
}

}  // namespace os
