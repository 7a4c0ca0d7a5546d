#include "app/system_library.h"

#include "common/strings.h"

namespace {

// LOAD_LIBRARY_SEARCH_SYSTEM32: systems before Windows 8 without the
// library-search update reject the flag, and their headers may lack it.
const DWORD kSearchSystem32 = 0x00000800;

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD);

// 0 not asked yet, 1 the system knows the search flags, 2 it does not. A
// plain integer: the stub has no run-time library to initialise statics.
int searchFlagsState = 0;

SetDefaultDllDirectoriesFunction setDefaultDllDirectories() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
}

// The system understands LOAD_LIBRARY_SEARCH_SYSTEM32 exactly where it has
// SetDefaultDllDirectories (both came with the same update).
bool hasSearchFlags() {
  if (searchFlagsState == 0) searchFlagsState = setDefaultDllDirectories() != nullptr ? 1 : 2;
  return searchFlagsState == 1;
}

// Loads `name` from the full path in the system folder.
HMODULE loadFromSystemFolder(const char* name) {
  char path[MAX_PATH];
  const UINT folderLength = GetSystemDirectoryA(path, MAX_PATH);
  if (folderLength == 0 || folderLength >= MAX_PATH) return nullptr;
  if (static_cast<int>(folderLength) + 1 + textLength(name) >= MAX_PATH) return nullptr;
  if (path[folderLength - 1] != '\\') appendText(path, "\\");
  appendText(path, name);
  return LoadLibraryA(path);
}

// A bare file name: anything with a folder in it would be looked up there
// instead of in the system folder.
bool isBareName(const char* name) {
  return name != nullptr && name[0] != 0 && findAnyText(name, "\\/:") == nullptr;
}

}  // namespace

void restrictLibrarySearch() {
  SetDefaultDllDirectoriesFunction restrict = setDefaultDllDirectories();
  searchFlagsState = restrict != nullptr ? 1 : 2;
  if (restrict != nullptr) restrict(kSearchSystem32);
}

HMODULE loadSystemLibrary(const char* name) {
  if (!isBareName(name)) return nullptr;
  if (hasSearchFlags()) {
    HMODULE module = LoadLibraryExA(name, nullptr, kSearchSystem32);
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  }
  return loadFromSystemFolder(name);
}
