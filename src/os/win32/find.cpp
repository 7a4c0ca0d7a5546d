// Directory search with FindFirstFile / FindNextFile in the wide or the
// narrow form.
#include <windows.h>

#include "os/os.h"

namespace os {
namespace {

// The search handle with the form it was started in, so that the next
// entries come in the same form.
struct Search {
  // A failed start frees its Search, so a FindHandle always wraps an open search handle.
  HANDLE handle;
  // Fixed in findFirst; findNext uses the same W or A call, so every entry of one search comes in
  // the same form.
  bool wide;
};

FileTime fromFileTime(const FILETIME& time) {
  // Joins the two 32-bit halves, e.g. high 1 and low 2 give 0x100000002.
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

template <typename Char>
void copyUnits(Char* out, const Char* text, int capacity) {
  int i = 0;
  // Copies at most capacity - 1 units and always terminates, cutting longer names short; capacity
  // must be at least 1.
  for (; i < capacity - 1 && text[i] != 0; i++) out[i] = text[i];
  out[i] = 0;
}

void fillCommon(FindData* data, DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& created,
                const FILETIME& accessed, const FILETIME& modified) {
  data->attributes = attributes;
  data->size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  data->created = fromFileTime(created);
  data->accessed = fromFileTime(accessed);
  data->modified = fromFileTime(modified);
}

void fill(FindData* data, const WIN32_FIND_DATAW& found) {
  data->wide = true;
  // The unused form's names are emptied, so nothing from an earlier entry in the other form is
  // left behind.
  data->name[0] = 0;
  data->shortName[0] = 0;
  copyUnits(data->nameW, reinterpret_cast<const WideChar*>(found.cFileName), kPathCapacity);
  copyUnits(data->shortNameW, reinterpret_cast<const WideChar*>(found.cAlternateFileName),
            static_cast<int>(VOK_COUNT_OF(data->shortNameW)));
  fillCommon(data, found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow, found.ftCreationTime,
             found.ftLastAccessTime, found.ftLastWriteTime);
}

void fill(FindData* data, const WIN32_FIND_DATAA& found) {
  data->wide = false;
  data->nameW[0] = 0;
  data->shortNameW[0] = 0;
  copyUnits(data->name, found.cFileName, kPathCapacity);
  copyUnits(data->shortName, found.cAlternateFileName, static_cast<int>(sizeof(data->shortName)));
  fillCommon(data, found.dwFileAttributes, found.nFileSizeHigh, found.nFileSizeLow, found.ftCreationTime,
             found.ftLastAccessTime, found.ftLastWriteTime);
}

}  // namespace

FindHandle findFirst(const char* mask, const WideChar* maskW, FindData* data) {
  // The Search lives on the process heap until findClose; the returned FindHandle is its address.
  Search* search = static_cast<Search*>(heapAllocate(sizeof(Search)));
  if (search == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kInvalidFind;
  }
  // The same rule as useWide: wide only for a non-empty wide mask on the NT family.
  search->wide = maskW != nullptr && maskW[0] != 0 && isNtFamily();
  if (search->wide) {
    WIN32_FIND_DATAW found;
    search->handle = FindFirstFileW(reinterpret_cast<const wchar_t*>(maskW), &found);
    if (search->handle != INVALID_HANDLE_VALUE) fill(data, found);
  } else {
    WIN32_FIND_DATAA found;
    // A null narrow mask becomes an empty string.
    search->handle = FindFirstFileA(mask != nullptr ? mask : "", &found);
    if (search->handle != INVALID_HANDLE_VALUE) fill(data, found);
  }
  if (search->handle == INVALID_HANDLE_VALUE) {
    // The error is saved around heapRelease so that freeing cannot replace the search's failure
    // code.
    const DWORD error = GetLastError();
    heapRelease(search);
    SetLastError(error);
    return kInvalidFind;
  }
  return reinterpret_cast<FindHandle>(search);
}

bool findNext(FindHandle handle, FindData* data) {
  Search* search = reinterpret_cast<Search*>(handle);
  if (search->wide) {
    WIN32_FIND_DATAW found;
    // False at the end or on an error, leaving data as it was; the last error (e.g.
    // ERROR_NO_MORE_FILES) tells which.
    if (!FindNextFileW(search->handle, &found)) return false;
    fill(data, found);
  } else {
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(search->handle, &found)) return false;
    fill(data, found);
  }
  return true;
}

void findClose(FindHandle handle) {
  Search* search = reinterpret_cast<Search*>(handle);
  // Closing keeps the last error the caller may still need, such as the one that ended the search.
  const DWORD error = GetLastError();
  FindClose(search->handle);
  heapRelease(search);
  SetLastError(error);
}

}  // namespace os
