#include "app/shell_delete.h"

#include <windows.h>
#include <shellapi.h>

#include "common/memory.h"
#include "common/strings.h"
#include "common/types.h"

bool shellDeleteTree(const char* path) {
  // The shell takes a list of names, each ended by a NUL, the list by a
  // second one.
  char names[kPathCapacity + 1];
  const int length = textLength(path);
  if (length >= kPathCapacity) return false;
  copyText(names, path);
  names[length + 1] = 0;

  SHFILEOPSTRUCTA operation;
  fillMemory(&operation, 0, sizeof(operation));
  operation.wFunc = FO_DELETE;
  operation.pFrom = names;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  return SHFileOperationA(&operation) == 0;
}
