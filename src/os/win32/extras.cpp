/*
 * Windows operations used while extracting: renaming, setting security and times by name, testing
 * whether security and alternate streams exist, and enabling privileges. The by-name calls use the
 * wide name when useWide holds and the narrow name otherwise. enableSecurityPrivileges reports
 * through securityHeld whether SeSecurityPrivilege was granted, which Windows requires before a
 * system access list can be written.
 */
#include <windows.h>

#include "os/extras.h"

namespace os {
namespace {

// Wide only for a non-empty wide name on the NT family; otherwise the narrow name is used.
bool useWide(const WideChar* wideName) { return wideName != nullptr && wideName[0] != 0 && isNtFamily(); }

// Enables one privilege; true when the system granted it (it reports a
// privilege that is not held through the last error, not the result).
bool enablePrivilege(HANDLE token, const char* name) {
  TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  // Cleared first so that NO_ERROR afterwards means the privilege was granted; a refused privilege
  // leaves ERROR_NOT_ALL_ASSIGNED even though the call returns success.
  SetLastError(NO_ERROR);
  if (!AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) return false;
  return GetLastError() == NO_ERROR;
}

FILETIME toFileTime(FileTime time) {
  FILETIME result;
  // Splits the 64-bit count into two 32-bit halves, e.g. 0x100000002 gives low 2 and high 1.
  result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFF);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

}  // namespace

bool moveFile(const char* from, const char* to) { return MoveFileA(from, to) != 0; }

bool hasFileSecurity() { return isNtFamily(); }
bool hasFileStreams() { return isNtFamily(); }

bool currentVolumeHasStreams() {
  DWORD flags = 0;
  // A null root asks about the current directory's volume; failure counts as no streams.
  if (!GetVolumeInformationA(nullptr, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
  return (flags & FILE_NAMED_STREAMS) != 0;
}

bool setFileSecurity(const char* name, const WideChar* wideName, uint32_t information, const void* descriptor) {
  // SetFileSecurity only reads the descriptor, but its parameter type is not const.
  PSECURITY_DESCRIPTOR security = const_cast<void*>(descriptor);
  if (useWide(wideName))
    return SetFileSecurityW(reinterpret_cast<const wchar_t*>(wideName), information, security) != 0;
  return SetFileSecurityA(name, information, security) != 0;
}

bool enableSecurityPrivileges(bool* securityHeld) {
  *securityHeld = false;
  HANDLE token;
  // If the token cannot be opened, the result is false and securityHeld stays false.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  *securityHeld = enablePrivilege(token, "SeSecurityPrivilege");
  // The restore privilege is requested too, but its outcome does not affect the result.
  enablePrivilege(token, "SeRestorePrivilege");
  CloseHandle(token);
  return true;
}

bool setTimesByName(const char* name, const WideChar* wideName, const FileTime* created, const FileTime* accessed,
                    const FileTime* modified) {
  HANDLE file;
  // Sharing read and write lets the times be set while others hold the file open.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // Backup semantics let a folder be opened as well as a file.
  if (useWide(wideName))
    file = CreateFileW(reinterpret_cast<const wchar_t*>(wideName), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  else
    file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Only the entries with a non-null pointer are filled and passed; a null pointer leaves that
  // time unchanged.
  FILETIME times[3];
  if (created != nullptr) times[0] = toFileTime(*created);
  if (accessed != nullptr) times[1] = toFileTime(*accessed);
  if (modified != nullptr) times[2] = toFileTime(*modified);
  const BOOL set = SetFileTime(file, created != nullptr ? &times[0] : nullptr, accessed != nullptr ? &times[1] : nullptr,
                               modified != nullptr ? &times[2] : nullptr);
  // The handle is closed whether or not SetFileTime succeeded; the result comes only from set.
  CloseHandle(file);
  return set != 0;
}

}  // namespace os
