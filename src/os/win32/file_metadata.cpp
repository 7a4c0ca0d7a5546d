#include <windows.h>

#include "os/file_metadata.h"

namespace os {
namespace {

// The stream search arrived with Windows Vista; it is looked up at run
// time so that the tool still starts on older systems (without streams).
struct StreamFindData {
  LARGE_INTEGER size;
  WCHAR name[MAX_PATH + 36];
};
typedef HANDLE(WINAPI* FindFirstStream)(LPCWSTR, int, void*, DWORD);
typedef BOOL(WINAPI* FindNextStream)(HANDLE, void*);

// "::$DATA" is the file's own data, not an alternate stream.
bool isMainStream(const WCHAR* name) {
  const WCHAR main[] = L"::$DATA";
  for (int i = 0; main[i] != 0 || name[i] != 0; i++)
    if (main[i] != name[i]) return false;
  return true;
}

}  // namespace

uint32_t readSecurityDescriptor(const WideChar* name, bool withSystemList, uint8_t* buffer, uint32_t capacity) {
  SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (withSystemList) what |= SACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  if (GetFileSecurityW(reinterpret_cast<const wchar_t*>(name), what, buffer, capacity, &needed)) return needed;
  if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > capacity) return needed;
  return 0;
}

bool enableSecurityReading() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool held = false;
  if (LookupPrivilegeValueA(nullptr, "SeSecurityPrivilege", &privileges.Privileges[0].Luid)) {
    // The call succeeds for privileges not granted too; the last error
    // tells.
    held = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == 0;
  }
  CloseHandle(token);
  return held;
}

bool listStreams(const WideChar* name, StreamVisitor visit, void* context) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return false;
  FindFirstStream findFirst = reinterpret_cast<FindFirstStream>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "FindFirstStreamW")));
  FindNextStream findNext =
      reinterpret_cast<FindNextStream>(reinterpret_cast<void*>(GetProcAddress(kernel, "FindNextStreamW")));
  if (findFirst == nullptr || findNext == nullptr) return false;
  StreamFindData found;
  HANDLE search = findFirst(reinterpret_cast<const wchar_t*>(name), 0, &found, 0);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_HANDLE_EOF;  // no streams at all
  do {
    if (!isMainStream(found.name))
      visit(context, reinterpret_cast<const WideChar*>(found.name), static_cast<uint64_t>(found.size.QuadPart));
  } while (findNext(search, &found));
  FindClose(search);
  return true;
}

}  // namespace os
