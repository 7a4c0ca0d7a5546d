// Collecting the files and folders that `vok a` and `vok sfx` store: paths
// as given on the command line, folders recursively, in a stable order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SourceItem {
  std::string diskPath;     // where to read it
  std::string archivePath;  // its name in the archive, "\" separated
  bool directory = false;
  uint64_t size = 0;
  uint32_t attributes = 0x20;
  // Local modification time: DOS form plus what the DOS form cannot hold.
  uint32_t dosTime = 0;
  bool oddSecond = false;
  uint32_t fraction = 0;  // 100 ns units
};

// Adds `path` (a file, or a folder with everything below it) to `items`.
// False with a message in `error` when it cannot be read.
bool collectItems(const std::string& path, const std::vector<std::string>& excludes, std::vector<SourceItem>& items,
                  std::string& error);
// A shell-style match of `name` against `pattern` ("*" and "?").
bool globMatch(const std::string& pattern, const std::string& name);
