// Attributes, folders and full paths with the Win32 calls: the wide call when
// a wide name is at hand on the NT family, the narrow one otherwise.
#include <windows.h>

#include "os/os.h"
#include "os/win32/links.h"

namespace os {
namespace {

bool useWide(const WideChar* wideName) { return wideName != nullptr && wideName[0] != 0 && isNtFamily(); }

const wchar_t* asWide(const WideChar* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

uint32_t getAttributes(const char* name, const WideChar* wideName) {
  const DWORD attributes = rawAttributes(name, wideName);
  // Where links are not followed, a link or junction is an entry to
  // replace like a file, not a folder to enter.
  if (isReparsePoint(attributes) && linksConfined(name, wideName)) return attributes & ~FILE_ATTRIBUTE_DIRECTORY;
  return attributes;
}

bool setAttributes(const char* name, const WideChar* wideName, uint32_t attributes) {
  if (useWide(wideName)) return SetFileAttributesW(asWide(wideName), attributes) != 0;
  return SetFileAttributesA(name != nullptr ? name : "", attributes) != 0;
}

namespace {

typedef BOOL(WINAPI* SetInformationByHandle)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

// SetFileInformationByHandle, which Windows XP lacks; null there.
SetInformationByHandle setInformationByHandle() {
  static bool looked = false;
  static SetInformationByHandle function = nullptr;
  if (!looked) {
    looked = true;
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel != nullptr)
      function = reinterpret_cast<SetInformationByHandle>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "SetFileInformationByHandle")));
  }
  return function;
}

// A time of 0 in FILE_BASIC_INFO leaves the file's time as it is, as a
// null time does for SetFileTime (which passes 0 on for it).
LONGLONG basicInfoTime(const FileTime* time) { return time != nullptr ? static_cast<LONGLONG>(*time) : 0; }

}  // namespace

bool setOpenFileTimesAndAttributes(FileHandle file, const FileTime* created, const FileTime* accessed,
                                   const FileTime* modified, uint32_t attributes) {
  // Closing a written file may set the archive attribute again; where the
  // attributes include it anyway, nothing the close does can differ, and
  // the name need not be looked up once more.
  if ((attributes & FILE_ATTRIBUTE_ARCHIVE) == 0) return false;
  const SetInformationByHandle set = setInformationByHandle();
  if (set == nullptr) return false;
  // The data is all written: a read-only attribute set together with the
  // times keeps nothing from reaching the file.
  FILE_BASIC_INFO info = {};
  info.CreationTime.QuadPart = basicInfoTime(created);
  info.LastAccessTime.QuadPart = basicInfoTime(accessed);
  info.LastWriteTime.QuadPart = basicInfoTime(modified);
  info.FileAttributes = attributes;
  return set(reinterpret_cast<HANDLE>(file), FileBasicInfo, &info, sizeof(info)) != 0;
}

bool setOpenFileAttributes(FileHandle file, uint32_t attributes) {
  return setOpenFileTimesAndAttributes(file, nullptr, nullptr, nullptr, attributes);
}

bool setNewFileAttributes(FileHandle file, uint32_t attributes) { return setOpenFileAttributes(file, attributes); }

bool createFolder(const char* name, const WideChar* wideName) {
  if (linksConfined(name, wideName) && reparsePointOnTheWay(name, wideName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (useWide(wideName)) return CreateDirectoryW(asWide(wideName), nullptr) != 0;
  return CreateDirectoryA(name != nullptr ? name : "", nullptr) != 0;
}

bool fullPath(const char* path, char* out, int capacity) {
  char* filePart = nullptr;
  const DWORD length = GetFullPathNameA(path, static_cast<DWORD>(capacity), out, &filePart);
  return length != 0 && length < static_cast<DWORD>(capacity);
}

bool lastErrorIsNotFound() {
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool lastErrorIsNoMoreFiles() { return GetLastError() == ERROR_NO_MORE_FILES; }

}  // namespace os
