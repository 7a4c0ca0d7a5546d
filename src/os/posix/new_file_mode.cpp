#include "os/posix/new_file_mode.h"

#include <sys/stat.h>

namespace os {
namespace {

// Only the extraction's thread creates files through the kept folder, and
// only it asks here.
int notedFile = -1;
mode_t notedMode = 0;

}  // namespace

void noteNewFile(int file, const SystemPath& path) {
  notedFile = -1;
  if (!path.inKeptFolder()) return;
  int mode = SystemPath::keptFolderNewFileMode();
  if (mode < 0) {
    struct stat info;
    if (fstat(file, &info) != 0) return;
    mode = static_cast<int>(info.st_mode & 07777);
    SystemPath::setKeptFolderNewFileMode(mode);
  }
  notedFile = file;
  notedMode = static_cast<mode_t>(mode);
}

bool takeNewFileMode(int file, mode_t* mode) {
  if (file < 0 || file != notedFile) return false;
  notedFile = -1;
  *mode = notedMode;
  return true;
}

}  // namespace os
