/*
 * Builds a filter list ended by an extra NUL, adding each entry only while room stays for that
 * final NUL.
 */
#include "frontend/volume_filter.h"

#include "common/memory.h"
#include "common/path_names.h"
#include "common/strings.h"

namespace {

// Appends `text` and its NUL at `position`; false when it would not leave
// room for the list's final NUL.
bool appendEntry(char* out, int capacity, int& position, const char* text) {
  const int length = textLength(text);
  if (position + length + 1 >= capacity) return false;
  copyMemory(out + position, text, static_cast<size_t>(length) + 1);
  position += length + 1;
  return true;
}

}  // namespace

int buildVolumeFilter(const char* volumeName, const char* allFilesText, char* out, int capacity) {
  // Below 2 bytes not even an empty list (two NULs) fits; a capacity of 1 still gets one NUL.
  if (capacity < 2) {
    if (capacity == 1) out[0] = 0;
    return 0;
  }
  int position = 0;
  const char* name = nameOf(emptyIfNone(volumeName));
  bool fits = true;
  if (name[0] != 0) fits = appendEntry(out, capacity, position, name) && appendEntry(out, capacity, position, name);
  fits = fits && appendEntry(out, capacity, position, emptyIfNone(allFilesText)) &&
         appendEntry(out, capacity, position, "*");
  if (!fits) {
    out[0] = 0;
    out[1] = 0;
    return 0;
  }
  out[position] = 0;
  // With "data.r01" and "All files" the entries take 9+9+10+2 bytes, the final NUL sits at 30 and
  // 31 is returned.
  return position + 1;
}
