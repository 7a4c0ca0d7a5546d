/*
 * Turns command-line paths into SourceItems for archiving. collectItems checks the path, adds a
 * lone file directly, and for a folder walks it recursively. On that walk, names matched by an
 * exclude pattern are skipped together with everything below them, and the rest are sorted. addOne
 * stats each path, rejects anything that is neither a file nor a folder, and fills in the times
 * and attributes through the platform's setTimes. archivePathOf gives each item its "\" separated
 * name, and globMatch is the pattern test used for excludes.
 */
#include "cli/file_tree.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "cli/utf8_paths.h"
#include "os/os.h"

namespace fs = std::filesystem;

namespace {

// The archive path of a command-line path: relative as given, without a
// leading "./", "/" or drive, with "\" as the separator.
std::string archivePathOf(const fs::path& path) {
  std::string result;
  // relative_path drops any root or drive. After lexically_normal, leftover ".." parts are
  // skipped, so "../x" and "/x" both become "x".
  for (const fs::path& part : path.relative_path().lexically_normal()) {
    const std::string text = textOf(part);
    if (text.empty() || text == "." || text == "..") continue;
    if (!result.empty()) result += '\\';
    result += text;
  }
  return result;
}

#ifdef _WIN32
// Windows gives the time to 100 ns and every attribute through a search.
void setTimes(SourceItem& item, const fs::path& path) {
  os::FindData found;
  const os::FindHandle search = os::findFirst(textOf(path).c_str(), nullptr, &found);
  // If the search fails, the item keeps its default attributes and a zero time.
  if (search == os::kInvalidFind) return;
  os::findClose(search);
  const uint32_t kStoredAttributes = 0x01 | 0x02 | 0x04 | 0x10 | 0x20;  // read-only, hidden, system, folder, archive
  item.attributes = found.attributes & kStoredAttributes;
  os::CalendarTime local;
  uint32_t fraction = 0;
  if (!os::localTimeOf(found.modified, &local, &fraction)) return;
  const uint32_t year = local.year < 1980 ? 1980 : local.year;  // the DOS form starts in 1980
  // DOS packing puts seconds/2 in bits 0-4, the minute from bit 5, the hour from 11, the day from
  // 16, the month from 21 and the years since 1980 from 25. Example: 07 seconds gives 3, and
  // oddSecond keeps the lost second.
  item.dosTime = (local.second / 2) | (local.minute << 5) | (local.hour << 11) | (local.day << 16) |
                 (local.month << 21) | ((year - 1980) << 25);
  item.oddSecond = (local.second & 1) != 0;
  item.fraction = fraction;
}
#else
void setTimes(SourceItem& item, const fs::path& path) {
  struct stat info;
  // If stat fails, the item keeps its default attributes and a zero time.
  if (stat(textOf(path).c_str(), &info) != 0) return;
  const time_t seconds = info.st_mtim.tv_sec;
  const long nanoseconds = info.st_mtim.tv_nsec;
  struct tm local;
  localtime_r(&seconds, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) year = 1980;  // the DOS form starts in 1980
  item.dosTime = static_cast<uint32_t>(local.tm_sec / 2) | (static_cast<uint32_t>(local.tm_min) << 5) |
                 (static_cast<uint32_t>(local.tm_hour) << 11) | (static_cast<uint32_t>(local.tm_mday) << 16) |
                 (static_cast<uint32_t>(local.tm_mon + 1) << 21) | (static_cast<uint32_t>(year - 1980) << 25);
  item.oddSecond = (local.tm_sec & 1) != 0;
  // Nanoseconds are converted to 100 ns units: 123456789 ns gives 1234567.
  item.fraction = static_cast<uint32_t>(nanoseconds / 100);
  // The read-only bit is set only when no one has write permission.
  if ((info.st_mode & 0222) == 0) item.attributes |= 0x01;  // read-only
}
#endif

// Patterns are tested against the last component alone, never against the whole path.
bool excluded(const fs::path& path, const std::vector<std::string>& excludes) {
  const std::string name = textOf(path.filename());
  for (const std::string& pattern : excludes)
    if (globMatch(pattern, name)) return true;
  return false;
}

bool addOne(const fs::path& path, const std::string& archivePath, std::vector<SourceItem>& items,
            std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (code) {
    error = textOf(path) + ": " + code.message();
    return false;
  }
  SourceItem item;
  item.diskPath = textOf(path);
  item.archivePath = archivePath;
  if (fs::is_directory(status)) {
    item.directory = true;
    // A folder's attribute 0x10 replaces the default 0x20.
    item.attributes = 0x10;
  } else if (fs::is_regular_file(status)) {
    item.size = fs::file_size(path, code);
  } else {
    // Anything else, such as a device, stops the whole collection.
    error = textOf(path) + ": not a regular file or folder";
    return false;
  }
  setTimes(item, path);
  items.push_back(item);
  return true;
}

}  // namespace

// This matches with backtracking to the last star. Example: with "*.c" against "a.b.c", the star
// first takes nothing, then grows one character at each mismatch until ".c" meets the final two
// characters. The comparison is case-sensitive.
bool globMatch(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      p++;
      n++;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      // On a mismatch after a star, the star takes one more character and matching resumes just
      // after it.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

bool collectItems(const std::string& argument, const std::vector<std::string>& excludes,
                  std::vector<SourceItem>& items, std::string& error) {
  const fs::path root = pathOf(argument);
  const std::string rootName = archivePathOf(root);
  std::error_code code;
  if (!fs::exists(root, code)) {
    error = argument + ": no such file or folder";
    return false;
  }
  // Anything that is not a folder becomes a single entry under its own archive name.
  if (!fs::is_directory(root, code)) return addOne(root, rootName, items, error);

  // A folder: its own entry (unless it is "." or a root), then everything
  // below it in name order, so archives come out the same every time.
  if (!rootName.empty() && !addOne(root, rootName, items, error)) return false;
  std::vector<fs::path> below;
  // The first iteration error stops the collection and discards the walk.
  for (fs::recursive_directory_iterator it(root, code), end; it != end; it.increment(code)) {
    if (code) {
      error = argument + ": " + code.message();
      return false;
    }
    if (excluded(it->path(), excludes)) {
      // An excluded folder is not descended into, so nothing below it is listed.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    below.push_back(it->path());
  }
  // fs::path compares component by component, which keeps the order fixed from run to run.
  std::sort(below.begin(), below.end());
  for (const fs::path& path : below) {
    const fs::path relative = path.lexically_relative(root);
    std::string name = archivePathOf(relative);
    // Example: root "src" with "src/a/b.c" gives "src\a\b.c". Root "." has an empty name, which
    // gives "a\b.c".
    if (!rootName.empty()) name = rootName + "\\" + name;
    if (!addOne(path, name, items, error)) return false;
  }
  return true;
}
