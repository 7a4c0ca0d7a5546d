/*
 * Pure string rules for the script's Delete command: root detection and the numbered aside name.
 */
#include "frontend/delete_rules.h"

#include "common/path_names.h"
#include "common/strings.h"
#include "common/types.h"

bool isRootFolder(const char* folder) {
  const int length = textLength(folder);
  if (length < 4) return true;
  char root[kPathCapacity];
  pathRoot(folder, root);
  return textLength(root) >= length;
}

bool deleteStopsAtRoot(const char* destination, const char* mask) {
  return isRootFolder(destination) && hasWildcards(mask, nullptr);
}

bool asideName(const char* name, int n, char* out) {
  // The longest suffix: a dot, ten digits, ".tmp" and the terminator.
  if (textLength(name) > kPathCapacity - 16 || n < 0) return false;
  // "setup.exe" with 3 gives "setup.exe.3.tmp"; a negative n is refused above, so no minus sign
  // takes suffix room.
  formatText(out, "%s.%d.tmp", name, n);
  return true;
}
