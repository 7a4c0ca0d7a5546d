/*
 * Reads and sets attributes, deletes files, makes absolute paths and creates folders by name,
 * handing both name forms to the os layer. makePath creates a path one folder at a time through
 * makeFolder, shortest prefix first, so each folder's parent already exists when it is made.
 * Results of those creations are not checked.
 */
#include "extract/file_system.h"

#include "archive/encodings.h"
#include "common/ansi_text.h"
#include "common/path_names.h"
#include "common/strings.h"

uint32_t getAttributes(const char* name, const WideChar* nameW) { return os::getAttributes(name, nameW); }

// os::kNoAttributes marks a path whose attributes cannot be read, so that is what counts as a
// missing path.
bool fileExists(const char* name, const WideChar* nameW) { return getAttributes(name, nameW) != os::kNoAttributes; }

bool setAttributes(const char* name, const WideChar* nameW, uint32_t attributes) {
  return os::setAttributes(name, nameW, attributes);
}

bool clearAttributes(const char* name, const WideChar* nameW) { return setAttributes(name, nameW, 0); }

bool isFolderAttributes(uint32_t attributes) {
  return attributes != os::kNoAttributes && (attributes & os::kAttributeFolder) != 0;
}

bool deleteFile(const char* name, const WideChar* nameW) { return os::deleteFile(name, nameW); }

void fullPath(const char* path, char* out) {
  char result[kPathCapacity];
  // When os::fullPath fails, the input text is copied instead. The loop stops at kPathCapacity - 1
  // characters and always ends with a terminator.
  const char* text = os::fullPath(path, result, kPathCapacity) ? result : path;
  int i = 0;
  for (; i < kPathCapacity - 1 && text[i] != 0; i++) out[i] = text[i];
  out[i] = 0;
}

MakeFolderResult makeFolder(const char* name, const WideChar* nameW, uint32_t attributes) {
  if (os::createFolder(name, nameW)) {
    setAttributes(name, nameW, attributes);
    return kFolderCreated;
  }
  // Only a missing parent gets its own result; every other failure, including a folder that
  // already exists, gives kFolderFailed.
  return os::lastErrorIsNotFound() ? kFolderParentMissing : kFolderFailed;
}

void makePath(const char* path, const WideChar* pathW, bool excludeLast) {
  const bool wide = pathW != nullptr && pathW[0] != 0;
  if (wide) {
    // Each folder goes in both forms; the 8-bit one is the 8-bit path's
    // prefix of the same length, or the 16-bit prefix converted when the
    // 8-bit path is shorter.
    const int narrowLength = path != nullptr ? textLength(path) : 0;
    // Example: for pathW "a\b\c", the folders "a" and "a\b" are made at its two backslashes, and
    // then "a\b\c" itself unless excludeLast is set.
    for (int i = 0; pathW[i] != 0 && i < kPathCapacity; i++) {
      if (pathW[i] != '\\') continue;
      WideChar folderW[kPathCapacity];
      char folder[kPathCapacity];
      for (int j = 0; j < i; j++) folderW[j] = pathW[j];
      folderW[i] = 0;
      if (i <= narrowLength) {
        for (int j = 0; j < i; j++) folder[j] = path[j];
        folder[i] = 0;
      } else if (!os::wideToAnsi(folderW, folder, kPathCapacity)) {
        folder[0] = 0;
      }
      makeFolder(folder, folderW, 0);
    }
    if (!excludeLast && !isSeparator(pathW[wideLength(pathW) - 1])) makeFolder(path, pathW, 0);
    return;
  }
  if (path == nullptr || path[0] == 0) return;
  // nextChar steps over whole double-byte characters, so a trail byte equal to '\\' is never taken
  // for a separator.
  for (const char* p = path; *p != 0 && p - path < kPathCapacity; p = nextChar(dbcsTable(), p)) {
    if (*p != '\\') continue;
    char folder[kPathCapacity];
    const int length = static_cast<int>(p - path);
    for (int j = 0; j < length; j++) folder[j] = path[j];
    folder[length] = 0;
    makeFolder(folder, nullptr, 0);
  }
  if (!excludeLast && !isSeparator(*lastCharOf(path))) makeFolder(path, nullptr, 0);
}
