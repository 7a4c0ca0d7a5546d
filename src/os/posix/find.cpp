// Directory search on POSIX: opendir / readdir over the folder of the mask,
// matching the last component with "*" and "?" (the masks the installer uses
// are that simple). Matching is case-sensitive, as the file system is.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "os/os.h"
#include "os/posix/file_time.h"
#include "os/posix/system_name.h"

namespace os {
namespace {

struct Search {
  DIR* folder;
  bool wide;
  char path[kSystemNameCapacity];  // the folder part of the mask, ending in "/" or empty
  char pattern[kSystemNameCapacity];
};

bool matches(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != 0) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern != 0 && (*pattern == '?' || *pattern == *name)) {
      pattern++;
      name++;
    } else if (starPattern != nullptr) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') pattern++;
  // "*.*" means every name on Windows, also one without a dot.
  if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == 0) return true;
  return *pattern == 0;
}

// Fills `data` with the entry; false when it vanished or its name does not
// fit.
bool describe(Search* search, const char* entry, FindData* data) {
  char path[kSystemNameCapacity];
  const size_t folderLength = strlen(search->path);
  const size_t entryLength = strlen(entry);
  if (folderLength + entryLength >= sizeof(path)) return false;
  memcpy(path, search->path, folderLength);
  memcpy(path + folderLength, entry, entryLength + 1);
  struct stat info;
  if (stat(path, &info) != 0 && lstat(path, &info) != 0) return false;

  data->wide = search->wide;
  data->shortName[0] = 0;
  data->shortNameW[0] = 0;
  if (search->wide) {
    data->name[0] = 0;
    if (!ansiToWide(entry, data->nameW, kPathCapacity)) return false;
  } else {
    data->nameW[0] = 0;
    if (entryLength >= static_cast<size_t>(kPathCapacity)) return false;
    memcpy(data->name, entry, entryLength + 1);
  }
  if (S_ISDIR(info.st_mode)) {
    data->attributes = kAttributeFolder;
    data->size = 0;
  } else {
    data->attributes = 0x20 | ((info.st_mode & S_IWUSR) == 0 ? kAttributeReadOnly : 0);
    data->size = static_cast<uint64_t>(info.st_size);
  }
  data->modified = fileTimeOf(info.st_mtim);
  data->accessed = fileTimeOf(info.st_atim);
  data->created = data->modified;  // no creation time to be had
  return true;
}

bool nextMatch(Search* search, FindData* data) {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(search->folder);
    if (entry == nullptr) {
      if (errno == 0) errno = kNoMoreFilesError;
      return false;
    }
    if (matches(search->pattern, entry->d_name) && describe(search, entry->d_name, data)) return true;
  }
}

}  // namespace

FindHandle findFirst(const char* mask, const WideChar* maskW, FindData* data) {
  Search* search = static_cast<Search*>(heapAllocate(sizeof(Search)));
  if (search == nullptr) {
    errno = ENOMEM;
    return kInvalidFind;
  }
  search->wide = maskW != nullptr && maskW[0] != 0;
  char name[kSystemNameCapacity];
  systemName(mask, maskW, name);
  const char* slash = strrchr(name, '/');
  const size_t folderLength = slash != nullptr ? static_cast<size_t>(slash - name) + 1 : 0;
  memcpy(search->path, name, folderLength);
  search->path[folderLength] = 0;
  strcpy(search->pattern, name + folderLength);
  search->folder = search->pattern[0] != 0 ? opendir(folderLength != 0 ? search->path : ".") : nullptr;
  if (search->pattern[0] == 0) errno = ENOENT;
  if (search->folder != nullptr) {
    if (nextMatch(search, data)) return reinterpret_cast<FindHandle>(search);
    closedir(search->folder);
    errno = ENOENT;  // as Windows: nothing matched the mask
  }
  const int error = errno;
  heapRelease(search);
  errno = error;
  return kInvalidFind;
}

bool findNext(FindHandle handle, FindData* data) { return nextMatch(reinterpret_cast<Search*>(handle), data); }

void findClose(FindHandle handle) {
  Search* search = reinterpret_cast<Search*>(handle);
  const int error = errno;
  closedir(search->folder);
  heapRelease(search);
  errno = error;
}

}  // namespace os
