/*
 * Opens, creates, reads, writes, seeks, replaces and deletes files through Win32 handles, which
 * travel as FileHandle values and are cast back by toHandle. While linksConfined holds for a name,
 * each open or create first refuses a path that has a reparse point in a folder on the way, with
 * ERROR_ACCESS_DENIED. A reparse point at the name itself is opened as itself, removed before a
 * create, or removed in place of a delete. Wide or narrow names are chosen by useWide.
 */
#include <windows.h>

#include "os/os.h"
#include "os/win32/links.h"

// The system's random source (RtlGenRandom), exported by advapi32.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

namespace os {
namespace {

bool useWide(const WideChar* wideName) { return wideName != nullptr && wideName[0] != 0 && isNtFamily(); }

// INVALID_HANDLE_VALUE becomes kInvalidFile, so callers test only one constant.
FileHandle fromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<FileHandle>(handle);
}

HANDLE toHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

HANDLE openByName(const char* name, const WideChar* wideName, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags) {
  if (useWide(wideName))
    return CreateFileW(reinterpret_cast<const wchar_t*>(wideName), access, share, nullptr, disposition, flags,
                       nullptr);
  // A null narrow name becomes an empty string, so no null pointer reaches CreateFileA.
  return CreateFileA(name != nullptr ? name : "", access, share, nullptr, disposition, flags, nullptr);
}

}  // namespace

FileHandle openFile(const char* name, const WideChar* wideName, bool writable, bool shareWrite) {
  const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
  // Others may always read; they may write only when shareWrite asks for it.
  const DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
  // The sequential-scan hint lets the system read ahead for front-to-back reads.
  DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN;
  if (linksConfined(name, wideName)) {
    if (reparsePointOnTheWay(name, wideName)) {
      // A path through a link fails with the same error as a denied open.
      SetLastError(ERROR_ACCESS_DENIED);
      return kInvalidFile;
    }
    // The link at the name itself is opened, not what it points to.
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  return fromHandle(openByName(name, wideName, access, share, OPEN_EXISTING, flags));
}

FileHandle createFile(const char* name, const WideChar* wideName) {
  // CREATE_ALWAYS truncates an existing file or makes a new one.
  DWORD disposition = CREATE_ALWAYS;
  if (linksConfined(name, wideName)) {
    if (reparsePointOnTheWay(name, wideName)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return kInvalidFile;
    }
    // A link or junction under the name is replaced, not written through.
    const DWORD attributes = rawAttributes(name, wideName);
    if (isReparsePoint(attributes)) {
      if (!removeReparsePoint(name, wideName, attributes)) return kInvalidFile;
      // After the link is removed, CREATE_NEW fails if something exists at the name again, rather
      // than opening it.
      disposition = CREATE_NEW;
    }
  }
  return fromHandle(
      openByName(name, wideName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, disposition, FILE_ATTRIBUTE_NORMAL));
}

FileHandle createNewFile(const char* name, const WideChar* wideName) {
  // Fails when the name exists; unlike createFile, this never removes a reparse point at the name.
  if (linksConfined(name, wideName) && reparsePointOnTheWay(name, wideName)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return kInvalidFile;
  }
  return fromHandle(
      openByName(name, wideName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
}

FileHandle createFileIfAbsent(const char*, const WideChar*) { return kInvalidFile; }

bool replaceFile(const char* from, const WideChar* fromWide, const char* to, const WideChar* toWide) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING;
  // At most two attempts: an access-denied failure resets the target's attributes to normal, which
  // clears read-only, and the move is tried once more. Any other error, or a second failure,
  // returns false.
  for (int attempt = 0; attempt < 2; attempt++) {
    // Wide only when both names qualify; otherwise both narrow names are used.
    const bool moved = useWide(fromWide) && useWide(toWide)
                           ? MoveFileExW(reinterpret_cast<const wchar_t*>(fromWide),
                                         reinterpret_cast<const wchar_t*>(toWide), flags) != 0
                           : MoveFileExA(from, to, flags) != 0;
    if (moved) return true;
    // A read-only file refuses to be replaced.
    if (attempt > 0 || GetLastError() != ERROR_ACCESS_DENIED) return false;
    if (useWide(toWide)) SetFileAttributesW(reinterpret_cast<const wchar_t*>(toWide), FILE_ATTRIBUTE_NORMAL);
    else SetFileAttributesA(to, FILE_ATTRIBUTE_NORMAL);
  }
  return false;
}

// Fills buffer from RtlGenRandom; count is cast to ULONG, so it must not be negative.
bool randomBytes(void* buffer, int count) { return SystemFunction036(buffer, static_cast<ULONG>(count)) != 0; }

int readFile(FileHandle file, void* buffer, int count) {
  DWORD read = 0;
  if (!ReadFile(toHandle(file), buffer, static_cast<DWORD>(count), &read, nullptr)) {
    // A console or pipe refuses large reads; take a smaller bite instead.
    if (isDevice(file) && count > 20000) {
      // The retry reads at most 20000 bytes, so callers can get fewer bytes than asked for and
      // must loop.
      if (!ReadFile(toHandle(file), buffer, 20000, &read, nullptr)) return -1;
      return static_cast<int>(read);
    }
    return -1;
  }
  return static_cast<int>(read);
}

bool writeFile(FileHandle file, const void* buffer, int count, int* written) {
  DWORD done = 0;
  const BOOL ok = WriteFile(toHandle(file), buffer, static_cast<DWORD>(count), &done, nullptr);
  // written gets the bytes actually written even on failure; the result is true only when all
  // count bytes were written.
  if (written != nullptr) *written = static_cast<int>(done);
  return ok && static_cast<int>(done) == count;
}

bool seekFile(FileHandle file, int64_t offset, int origin, int64_t* position) {
  // The 64-bit offset is sent as a signed high LONG and a low DWORD, e.g. 0x100000010 becomes high
  // 1 and low 0x10.
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD method = origin == kSeekBegin ? FILE_BEGIN : origin == kSeekCurrent ? FILE_CURRENT : FILE_END;
  // INVALID_SET_FILE_POINTER can also be a real low half, so the last error is cleared first and
  // only an error it then reports counts as failure.
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(toHandle(file), static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  // SetFilePointer writes the new position's upper half back into high.
  if (position != nullptr) *position = (static_cast<int64_t>(high) << 32) | low;
  return true;
}

bool closeFile(FileHandle file) { return CloseHandle(toHandle(file)) != 0; }

// The end is cut at the current file position, so the caller seeks there first.
bool truncateFile(FileHandle file) { return SetEndOfFile(toHandle(file)) != 0; }

bool isDevice(FileHandle file) {
  const DWORD type = GetFileType(toHandle(file));
  // Character devices such as the console, and pipes, count as devices; disk files and unknown
  // types do not.
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool namesDevice(const char* name, const WideChar* wideName) {
  // No access asked: this opens even what is locked and never waits.
  const HANDLE handle = openByName(name, wideName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  // A name that cannot be opened is not a device.
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool deleteFile(const char* name, const WideChar* wideName) {
  if (linksConfined(name, wideName)) {
    // A junction is a folder to the system; deleting it removes the link.
    const DWORD attributes = rawAttributes(name, wideName);
    // A reparse point at the name is removed as itself, with RemoveDirectory or DeleteFile
    // according to its directory bit.
    if (isReparsePoint(attributes)) return removeReparsePoint(name, wideName, attributes);
  }
  if (useWide(wideName)) return DeleteFileW(reinterpret_cast<const wchar_t*>(wideName)) != 0;
  return DeleteFileA(name) != 0;
}

}  // namespace os
