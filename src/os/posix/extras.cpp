/*
 * The POSIX side of the extra services: a rename that refuses to replace an existing target,
 * security and stream calls that report no support, and setting times by opening the file.
 */
#include "os/extras.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/posix/system_name.h"

namespace os {

bool moveFile(const char* from, const char* to) {
  const SystemPath source(from, nullptr);
  const SystemPath target(to, nullptr);
  if (!source.ok() || !target.ok()) return false;
  // Windows does not replace an existing file when it renames.
  if (renameat2(source.folder(), source.leaf(), target.folder(), target.leaf(), RENAME_NOREPLACE) == 0) return true;
  // Any error other than EINVAL, EEXIST included, is returned as a failure with errno kept.
  if (errno != EINVAL) return false;
  // A file system without the no-replace rename.
  struct stat info;
  // The target is checked without following a link, so even a dangling link counts as existing and
  // fails with EEXIST.
  if (fstatat(target.folder(), target.leaf(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(source.folder(), source.leaf(), target.folder(), target.leaf()) == 0;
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
  // The result is that of setting the times; whether the close succeeds is not checked.
  const bool set = setFileTimes(file, created, accessed, modified);
  closeFile(file);
  return set;
}

}  // namespace os
