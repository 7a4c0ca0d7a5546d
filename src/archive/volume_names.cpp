#include "archive/volume_names.h"

#include "common/ansi_text.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "common/types.h"

namespace {

// Copies `text` over `at` (inside `name`), keeping the whole name within its
// buffer.
void overwriteFrom(char* name, char* at, const char* text) {
  const int room = kPathCapacity - 1 - static_cast<int>(at - name);
  int i = 0;
  for (; i < room && text[i] != 0; i++) at[i] = text[i];
  at[i < room ? i : room] = 0;
}

// Puts `character` in front of `at`, moving the rest one place right; the
// last character falls off when the buffer is full.
void insertBefore(char* name, char* at, char character) {
  int length = textLength(name);
  if (length >= kPathCapacity - 1) length = kPathCapacity - 2;
  name[length + 1] = 0;
  for (char* p = name + length; p > at; p--) *p = p[-1];
  *at = character;
}

void nextOldSchemeName(char* dot) {
  if (!isDigit(dot[2]) || !isDigit(dot[3])) {
    // Only the first character of the extension stays: name.vok -> name.v00.
    if (dot[1] == 0) return;
    dot[2] = '0';
    dot[3] = '0';
    dot[4] = 0;
    return;
  }
  for (int i = 3; i >= 1; i--) {
    if (i == 1) {
      dot[1] = dot[1] == '9' ? 'A' : static_cast<char>(dot[1] + 1);
      return;
    }
    if (dot[i] != '9') {
      dot[i]++;
      return;
    }
    dot[i] = '0';
  }
}

void nextNewSchemeName(char* name) {
  char* p = const_cast<char*>(findVolumeNumber(name));
  for (;;) {
    if (*p != '9') {
      (*p)++;
      return;
    }
    *p = '0';
    if (p == name || !isDigit(p[-1])) {
      insertBefore(name, p, '1');
      return;
    }
    p--;
  }
}

}  // namespace

void makeNextVolumeName(char* name, bool oldScheme) {
  char* dot = extensionOf(name);
  if (dot == nullptr) {
    appendTextMax(name, ".vok", kPathCapacity);
    dot = extensionOf(name);
    if (dot == nullptr) return;  // no room left for an extension
  }
  if (dot[1] == 0 || compareNoCase(dot + 1, "exe") == 0 || compareNoCase(dot + 1, "sfx") == 0)
    overwriteFrom(name, dot + 1, "vok");
  // A name cut at the buffer's end may have lost part of its extension.
  if (dot[1] == 0) return;
  if (oldScheme) {
    // The extension needs three characters; the buffer keeps room for them
    // only when the name is not at its limit.
    if (dot - name + 4 >= kPathCapacity) return;
    nextOldSchemeName(dot);
  } else {
    nextNewSchemeName(name);
  }
}

const char* findVolumeNumber(const char* name) {
  const int length = textLength(name);
  if (length == 0) return name;
  const char* p = name + length - 1;
  while (p > name && !isDigit(*p)) p--;
  const char* q = p;
  while (q > name && isDigit(*q)) q--;
  if (q == name) return p;
  // A digit group further left in the same dot-separated piece counts when
  // the name's first dot lies before it.
  while (q > name && *q != '.') {
    if (isDigit(*q)) {
      const char* firstDot = findChar(dbcsTable(), nameOf(name), '.');
      return firstDot != nullptr && firstDot < q ? q : p;
    }
    q--;
  }
  return p;
}
