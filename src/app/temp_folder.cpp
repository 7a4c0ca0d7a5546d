// Removal of the temporary extraction folder of TempMode at the end of the
// run. The installer is inside it (it is the current directory), so it steps
// out first.
#include <windows.h>
#include <shellapi.h>

#include "app/installer.h"
#include "app/script_host_win32.h"
#include "app/shell_delete.h"
#include "frontend/temp_folder_name.h"

void removeTempFolder() {
  char folder[kPathCapacity];
  const DWORD length = GetCurrentDirectoryA(kPathCapacity, folder);
  if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) return;
  if (installer().session.tempDeclined) return;
  if (!isTempFolderPath(folder)) return;
  SetCurrentDirectoryA("..");
  shellDeleteTree(folder);
}
