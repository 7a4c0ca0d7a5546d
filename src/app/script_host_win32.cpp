/*
 * Implements the ScriptHost queries and window actions with Win32 calls: environment expansion,
 * the Program Files folder from the registry, the temporary folder, existence checks, private
 * folder creation, and text and end calls on the main dialog. Each buffer-filling method gives
 * false, not a cut result, when the capacity is zero or too small.
 */
#include "app/script_host_win32.h"

#include "app/private_folder.h"

#include "res/resource_ids.h"

namespace {

// -1 until the version was read; constant-initialised, so it needs no
// start-up code.
int ntMajor = -1;

const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

}  // namespace

int ntMajorVersion() {
  if (ntMajor < 0) {
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof(version);
    // Set to 0 before the query, so a failing GetVersionExA or a non-NT platform reads as 0 and is
    // not retried.
    ntMajor = 0;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT)
      ntMajor = static_cast<int>(version.dwMajorVersion);
  }
  return ntMajor;
}

bool Win32ScriptHost::expandEnvironment(const char* text, char* out, int capacity) {
  if (capacity <= 0) return false;
  const DWORD needed = ExpandEnvironmentStringsA(text, out, static_cast<DWORD>(capacity));
  // The count includes the terminator; a result that did not fit leaves the
  // buffer to the caller's fallback.
  return needed != 0 && needed <= static_cast<DWORD>(capacity);
}

bool Win32ScriptHost::programFilesFolder(char* out, int capacity) {
  if (capacity <= 0) return false;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  // One byte is held back so that a value stored without its terminator
  // still ends inside the buffer.
  DWORD size = static_cast<DWORD>(capacity - 1);
  // The type is checked so that binary or numeric data is never taken as a folder.
  DWORD type = 0;
  const LONG status =
      RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // size counts the bytes written and is at most capacity - 1, so the terminator always lands
  // inside the buffer.
  out[size] = 0;
  return out[0] != 0;
}

bool Win32ScriptHost::tempFolder(char* out, int capacity) {
  if (capacity <= 0) return false;
  const DWORD length = GetTempPathA(static_cast<DWORD>(capacity), out);
  // On success GetTempPathA gives the length without the terminator; when the buffer is too small
  // it gives the size needed, which is at least capacity.
  return length != 0 && length < static_cast<DWORD>(capacity);
}

bool Win32ScriptHost::pathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool Win32ScriptHost::createNewFolder(const char* path) { return createPrivateFolder(path); }

void Win32ScriptHost::setWindowTitle(void* window, const char* title) {
  // The window is null when the Setup phase runs its script after the main dialog has closed.
  if (window != nullptr) SetWindowTextA(static_cast<HWND>(window), title);
}

void Win32ScriptHost::setDestination(void* window, const char* path) {
  if (window != nullptr) SetDlgItemTextA(static_cast<HWND>(window), IDC_START_DESTINATION, path);
}

void Win32ScriptHost::addDestinationChoice(void* window, const char* path) {
  if (window != nullptr)
    SendDlgItemMessageA(static_cast<HWND>(window), IDC_START_DESTINATION, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(path));
}

bool Win32ScriptHost::askYesNo(void* window, const char* question, const char* caption) {
  return MessageBoxA(static_cast<HWND>(window), question, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32ScriptHost::endWindow(void* window, int result) {
  if (window != nullptr) EndDialog(static_cast<HWND>(window), result);
}
