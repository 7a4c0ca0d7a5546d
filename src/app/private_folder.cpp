#include "app/private_folder.h"

#include <windows.h>

#include "app/system_library.h"
#include "common/strings.h"
#include "common/types.h"

namespace {

// Full control for the system and the administrators, inherited by
// everything inside; "P" keeps the parent's entries out.
const char kAdministratorsOnly[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
const DWORD kSddlRevision1 = 1;

typedef BOOL(WINAPI* DescriptorFromText)(LPCSTR text, DWORD revision, PSECURITY_DESCRIPTOR* descriptor,
                                          PULONG size);

bool processIsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation;
  DWORD size = 0;
  const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                        elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

// The descriptor for an elevated process, allocated by the system (freed
// with LocalFree); null when not elevated or not available.
PSECURITY_DESCRIPTOR privateDescriptor() {
  if (!processIsElevated()) return nullptr;
  HMODULE advapi = loadSystemLibrary("advapi32.dll");
  if (advapi == nullptr) return nullptr;
  const DescriptorFromText convert = reinterpret_cast<DescriptorFromText>(
      reinterpret_cast<void*>(GetProcAddress(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorA")));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (convert == nullptr || !convert(kAdministratorsOnly, kSddlRevision1, &descriptor, nullptr)) return nullptr;
  return descriptor;
}

bool isLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Removes one entry that is not a folder to walk: a file (read-only or
// not) or a link (a junction is removed as the folder it claims to be).
bool removeEntry(const char* path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return RemoveDirectoryA(path) != 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path) != 0;
}

// Deletes what the folder `path` (kPathCapacity, its length `length`)
// holds, then the folder; `path` is used as the buffer for the names inside
// and given back unchanged.
bool deleteFolder(char* path, int length) {
  bool all = true;
  if (length + 2 >= kPathCapacity) return false;
  path[length] = '\\';
  path[length + 1] = '*';
  path[length + 2] = 0;
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA(path, &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const char* name = entry.cFileName;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      const int nameLength = textLength(name);
      if (length + 1 + nameLength >= kPathCapacity) {
        all = false;
        continue;
      }
      for (int i = 0; i <= nameLength; i++) path[length + 1 + i] = name[i];
      DWORD attributes = entry.dwFileAttributes;
      // The search does not mark links everywhere (Wine's does not); the
      // attributes of the name do.
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isLink(attributes)) {
        const DWORD own = GetFileAttributesA(path);
        if (own != INVALID_FILE_ATTRIBUTES) attributes = own;
      }
      const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isLink(attributes);
      if (!(folder ? deleteFolder(path, length + 1 + nameLength) : removeEntry(path, attributes))) all = false;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  path[length] = 0;
  return RemoveDirectoryA(path) != 0 && all;
}

}  // namespace

bool createPrivateFolder(const char* path) {
  PSECURITY_DESCRIPTOR descriptor = privateDescriptor();
  SECURITY_ATTRIBUTES security;
  security.nLength = sizeof(security);
  security.lpSecurityDescriptor = descriptor;
  security.bInheritHandle = FALSE;
  // CreateDirectory fails on anything that exists, a link or junction
  // included: the folder is always this process's own.
  const bool created = CreateDirectoryA(path, descriptor != nullptr ? &security : nullptr) != 0;
  if (descriptor != nullptr) LocalFree(descriptor);
  return created;
}

bool deleteTreeWithoutLinks(const char* path) {
  char buffer[kPathCapacity];
  const int length = textLength(path);
  if (length == 0 || length >= kPathCapacity) return false;
  copyText(buffer, path);
  const DWORD attributes = GetFileAttributesA(buffer);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // The folder itself replaced by a link: remove the link only.
  if (isLink(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return removeEntry(buffer, attributes);
  return deleteFolder(buffer, length);
}
