// The permissions of the file the extraction created last, known without
// asking the system again: a file created with mode 0666 takes what its
// folder gives (its default access list, else the umask), so the first new
// file of the kept folder is looked at and the others there take the same.
#pragma once

#include <sys/types.h>

#include "os/posix/system_name.h"

namespace os {

// Notes `file`, just created with mode 0666 and O_EXCL through `path`.
void noteNewFile(int file, const SystemPath& path);
// The permissions noted for `file`, which are forgotten then; false when
// they were not noted (or another file was noted since).
bool takeNewFileMode(int file, mode_t* mode);

}  // namespace os
