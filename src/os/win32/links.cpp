/*
 * Keeps a module-wide switch, set by followLinksUnderCurrentFolder, that decides whether relative
 * names are confined. reparsePointOnTheWay tests each folder prefix that ends before a separator
 * with GetFileAttributes. rawAttributes and removeReparsePoint act on the name itself, in wide or
 * narrow form.
 */
#include "os/win32/links.h"

namespace os {
namespace {

// Starts true, so no name is confined until followLinksUnderCurrentFolder(false) is called; the
// switch is shared by all threads.
bool linksFollowed = true;

bool useWide(const WideChar* wideName) { return wideName != nullptr && wideName[0] != 0 && isNtFamily(); }

bool isRelative(const char* name, const WideChar* wideName) {
  WideChar first = 0;
  WideChar second = 0;
  if (useWide(wideName)) {
    first = wideName[0];
    second = first != 0 ? wideName[1] : 0;
  } else if (name != nullptr) {
    first = static_cast<uint8_t>(name[0]);
    second = first != 0 ? static_cast<uint8_t>(name[1]) : 0;
  }
  // Relative means no leading slash or backslash and no drive colon, e.g. "a\b" is relative but
  // "\a" and "C:a" are not.
  return first != '\\' && first != '/' && second != ':';
}

bool prefixIsReparsePoint(const char* name, int length) {
  char prefix[kPathCapacity];
  // length stays below kPathCapacity because the caller's loop stops there, so the terminator
  // fits.
  for (int i = 0; i < length; i++) prefix[i] = name[i];
  prefix[length] = 0;
  return isReparsePoint(GetFileAttributesA(prefix));
}

bool prefixIsReparsePoint(const WideChar* name, int length) {
  WideChar prefix[kPathCapacity];
  for (int i = 0; i < length; i++) prefix[i] = name[i];
  prefix[length] = 0;
  return isReparsePoint(GetFileAttributesW(reinterpret_cast<const wchar_t*>(prefix)));
}

}  // namespace

void followLinksUnderCurrentFolder(bool follow) { linksFollowed = follow; }

bool linksConfined(const char* name, const WideChar* wideName) {
  return !linksFollowed && isRelative(name, wideName);
}

bool reparsePointOnTheWay(const char* name, const WideChar* wideName) {
  if (useWide(wideName)) {
    for (int i = 0; wideName[i] != 0 && i < kPathCapacity; i++)
      if ((wideName[i] == '\\' || wideName[i] == '/') && i > 0 && prefixIsReparsePoint(wideName, i)) return true;
    return false;
  }
  if (name == nullptr) return false;
  for (int i = 0; name[i] != 0 && i < kPathCapacity; i++) {
    if ((name[i] == '\\' || name[i] == '/') && i > 0 && prefixIsReparsePoint(name, i)) return true;
    // The trail byte of a double-byte character is skipped, since it can equal the backslash byte
    // and must not count as a separator.
    if (IsDBCSLeadByte(static_cast<BYTE>(name[i])) && name[i + 1] != 0) i++;
  }
  return false;
}

DWORD rawAttributes(const char* name, const WideChar* wideName) {
  if (useWide(wideName)) return GetFileAttributesW(reinterpret_cast<const wchar_t*>(wideName));
  return GetFileAttributesA(name != nullptr ? name : "");
}

bool removeReparsePoint(const char* name, const WideChar* wideName, DWORD attributes) {
  // The directory bit picks RemoveDirectory for a junction or folder link and DeleteFile for a
  // file link.
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (useWide(wideName)) {
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(wideName);
    return (folder ? RemoveDirectoryW(wide) : DeleteFileW(wide)) != 0;
  }
  const char* narrow = name != nullptr ? name : "";
  return (folder ? RemoveDirectoryA(narrow) : DeleteFileA(narrow)) != 0;
}

}  // namespace os
