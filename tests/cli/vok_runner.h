// Runs the built vok tool in a shell and builds and compares folder trees,
// for the tests of the packer's command line.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

struct RunResult {
  int code = -1;
  std::string out, err;
};

inline std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string vokPath() { return std::string(VOK_BINARY_DIR) + "/vok"; }

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `vok ARGUMENTS` (already quoted as the shell needs) in `folder`,
// with standard input from `input` (a path; /dev/null by default).
inline RunResult runVok(const TempFolder& scratch, const std::string& folder, const std::string& arguments,
                        const std::string& input = "/dev/null", const std::string& prefix = "") {
  const std::string out = scratch.path("run.out"), err = scratch.path("run.err");
  const std::string command = "cd " + shellQuote(folder) + " && " + prefix + shellQuote(vokPath()) + " " +
                              arguments + " <" + shellQuote(input) + " >" + shellQuote(out) + " 2>" +
                              shellQuote(err);
  const int status = std::system(command.c_str());
  RunResult result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readText(out);
  result.err = readText(err);
  return result;
}

// What a tree holds, by relative path: kind, content, time to 100 ns and
// the read-only bit.
struct TreeEntry {
  bool directory = false;
  std::string content;
  int64_t modified100ns = 0;
  bool readOnly = false;
  bool operator==(const TreeEntry& other) const {
    return directory == other.directory && content == other.content && modified100ns == other.modified100ns &&
           readOnly == other.readOnly;
  }
};

inline std::map<std::string, TreeEntry> treeOf(const std::string& root) {
  std::map<std::string, TreeEntry> tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    TreeEntry entry;
    struct stat info;
    stat(it->path().c_str(), &info);
    entry.directory = it->is_directory();
    if (!entry.directory) entry.content = readText(it->path().string());
    entry.modified100ns = int64_t(info.st_mtim.tv_sec) * 10000000 + info.st_mtim.tv_nsec / 100;
    // Folder times change as their contents are made; only files keep theirs.
    if (entry.directory) entry.modified100ns = 0;
    entry.readOnly = (info.st_mode & 0222) == 0;
    tree[std::filesystem::relative(it->path(), root).string()] = entry;
  }
  return tree;
}

// Sets a file's modification time to the second plus 100 ns units.
inline void setTime(const std::string& path, int64_t seconds, int64_t units) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = seconds;
  times[0].tv_nsec = times[1].tv_nsec = units * 100;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline void writeFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Bytes that pack somewhat: words of a small vocabulary with numbers.
inline std::string textLike(size_t size, uint32_t seed) {
  static const char* words[] = {"setup", "install", "folder", "window", "archive", "vok", "file", "data",
                                "the",   "and",     "of",     "to",     "in",      "is",  "for",  "with"};
  std::string text;
  uint32_t state = seed * 2654435761u + 1;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += words[(state >> 16) % 16];
    text += (state >> 8) % 7 == 0 ? "\n" : " ";
    if ((state >> 4) % 11 == 0) text += std::to_string(state % 1000);
  }
  text.resize(size);
  return text;
}

inline std::string randomBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed + 7;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state);
  }
  return bytes;
}
