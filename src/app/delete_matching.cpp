// The script's Delete command: removes what a mask matches in the
// destination folder before the extraction. Files in use are moved aside
// and, on Windows NT, deleted at the next restart.
#include "app/script_host_win32.h"
#include "app/shell_delete.h"
#include "common/memory.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "extract/file_finder.h"
#include "frontend/delete_rules.h"

namespace {

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Moves a file that cannot be deleted to the first free "<name>.<n>.tmp".
void moveAside(const char* name) {
  char aside[kPathCapacity];
  for (int n = 0;; n++) {
    if (!asideName(name, n, aside)) return;
    if (!exists(aside)) break;
    if (n == 0x7FFFFFFF) return;
  }
  if (MoveFileA(name, aside) && ntMajorVersion() != 0) MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

void Win32ScriptHost::deleteMatching(const char* mask) {
  char destination[kPathCapacity];
  const DWORD length = GetCurrentDirectoryA(kPathCapacity, destination);
  if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) return;

  char pattern[kPathCapacity];
  copyText(pattern, destination);
  if (*lastCharOf(pattern) != '\\') appendText(pattern, "\\");
  if (textLength(pattern) + textLength(mask) >= kPathCapacity) return;
  appendText(pattern, mask);

  FileFinder finder;
  finder.setMask(pattern);
  FoundFile* found = static_cast<FoundFile*>(allocate(sizeof(FoundFile)));
  if (found == nullptr) return;
  while (finder.next(found)) {
    const char* name = found->name;
    if (name[0] == 0) continue;  // no 8-bit form of the name
    SetFileAttributesA(name, 0);
    if (found->isFolder && ntMajorVersion() != 4) {
      // A wildcard over a whole drive or share would empty it.
      if (deleteStopsAtRoot(destination, mask)) break;
      shellDeleteTree(name);
    }
    if (!exists(name)) continue;
    if (DeleteFileA(name)) continue;
    moveAside(name);
  }
  release(found);
}
