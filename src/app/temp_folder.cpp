// Removal of the temporary extraction folder of TempMode at the end of the
// run. The installer is inside it (it is the current directory), so it steps
// out first. Only the folder this process created is removed, and links
// inside it are removed themselves, never followed.
#include <windows.h>

#include "app/installer.h"
#include "app/private_folder.h"
#include "app/script_host_win32.h"
#include "frontend/temp_folder_name.h"

void removeTempFolder() {
  const SfxSession& s = installer().session;
  if (s.tempFolder[0] == 0) return;
  if (s.tempDeclined) {
    // Nothing was extracted; the folder made for the run is still empty.
    RemoveDirectoryA(s.tempFolder);
    return;
  }
  char folder[kPathCapacity];
  const DWORD length = GetCurrentDirectoryA(kPathCapacity, folder);
  if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) return;
  if (!isTempFolderPath(folder)) return;
  char created[kPathCapacity];
  const DWORD createdLength = GetFullPathNameA(s.tempFolder, kPathCapacity, created, nullptr);
  if (createdLength == 0 || createdLength >= static_cast<DWORD>(kPathCapacity)) return;
  if (lstrcmpiA(folder, created) != 0) return;
  SetCurrentDirectoryA("..");
  deleteTreeWithoutLinks(folder);
}
