// The destination the user last installed into, remembered per script
// destination under the current user.
#include "app/installer.h"
#include "app/script_host_win32.h"
#include "common/strings.h"
#include "frontend/saved_path_name.h"

void Win32ScriptHost::readSavedPath(char* path) {
  if (!installer().session.savePath) return;
  char valueName[kPathCapacity];
  savedPathValueName(path, valueName);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSavedPathKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  // Whatever its type, the value is read as text; one byte stays free so
  // that a value stored without a terminator still ends in the buffer.
  char folder[kPathCapacity];
  DWORD size = kPathCapacity - 1;
  const LONG status = RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(folder), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return;
  folder[size] = 0;
  copyText(path, folder);
}

void writeSavedPath(const char* folder) {
  const SfxSession& session = installer().session;
  if (!session.savePath || session.initialPath[0] == 0) return;
  char valueName[kPathCapacity];
  savedPathValueName(session.initialPath, valueName);
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSavedPathKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                 static_cast<DWORD>(textLength(folder) + 1));
  RegCloseKey(key);
}
