// Names that Windows opens as devices instead of files: CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9 (the digit may also be a superscript 1, 2 or
// 3), in any case, alone or before an extension ("aux.c", "nul.txt"), with
// the spaces Windows strips before the extension or the end ("con .txt").
// Such a name in any component of a path ("aux\readme") cannot be created
// as a file or folder through the ordinary calls. 8-bit text is taken as
// UTF-8 for the superscript digits; every other character compared is ASCII.
#pragma once

#include "common/types.h"

// One component (no separators).
bool isDeviceName(const char* name);
bool isDeviceName(const WideChar* name);

// Puts "_" before every component of `path` (kPathCapacity characters) that
// is a device name; where the path is already full, the component's first
// character becomes "_" instead. True when anything changed.
bool renameDeviceComponents(char* path);
bool renameDeviceComponents(WideChar* path);
