// How the native build hands names to the system: UTF-8, with "\" (the
// archive's and the installer's separator) turned into "/".
#pragma once

#include <errno.h>

#include "os/os.h"

namespace os {

const int kSystemNameCapacity = 4 * kPathCapacity;

// The wide name in UTF-8 when it is given, not empty and convertible, else the narrow
// name, copied into `buffer` (kSystemNameCapacity bytes) with separators
// turned into "/". A name that does not fit gives an empty text, which every
// call refuses.
const char* systemName(const char* name, const WideChar* wideName, char* buffer);

// errno value of a directory search that has no more entries.
const int kNoMoreFilesError = ENODATA;

}  // namespace os
