// Reparse points (symbolic links, junctions) beneath the current folder
// while the extraction keeps them from being followed. Windows opens no
// folder without following it, so the checks here look at each folder on
// the way before a file or folder is made; the last component is handled
// by the callers, which take a reparse point there as the entry itself.
#pragma once

#include <windows.h>

#include "os/os.h"

namespace os {

// Links are not to be followed and the name is relative.
bool linksConfined(const char* name, const WideChar* wideName);
// A folder on the way to the name (not the name itself) is a reparse point.
bool reparsePointOnTheWay(const char* name, const WideChar* wideName);
// The attributes of the name itself, INVALID_FILE_ATTRIBUTES when missing.
DWORD rawAttributes(const char* name, const WideChar* wideName);
// Removes a reparse point itself (the link, never what it points to).
bool removeReparsePoint(const char* name, const WideChar* wideName, DWORD attributes);

inline bool isReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace os
