/*
 * Maps a script destination to a registry value name one character at a time; for example,
 * "C:\App" becomes "C%%App".
 */
#include "frontend/saved_path_name.h"

#include "common/types.h"

const char kSavedPathKey[] = "Software\\Zelmik SFX";

void savedPathValueName(const char* initialPath, char* out) {
  int i = 0;
  for (; i < kPathCapacity - 1 && initialPath[i] != 0; i++) {
    const char character = initialPath[i];
    out[i] = character == ':' || character == '\\' || character == '/' ? '%' : character;
  }
  out[i] = 0;
}
