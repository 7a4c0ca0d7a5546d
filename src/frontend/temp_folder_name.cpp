/*
 * Only the last path component is compared with kTempFolderPrefix, without regard to case, so a
 * folder whose parent carries the prefix does not match.
 */
#include "frontend/temp_folder_name.h"

#include "common/path_names.h"
#include "common/strings.h"
#include "frontend/sfx_script.h"

bool isTempFolderPath(const char* folder) {
  const int prefixLength = textLength(kTempFolderPrefix);
  const char* name = nameOf(folder);
  return textLength(name) >= prefixLength && compareNoCaseN(name, kTempFolderPrefix, prefixLength) == 0;
}
