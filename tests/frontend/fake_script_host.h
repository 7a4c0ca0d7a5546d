// A script host for tests: an environment of its own, preset answers, and a
// record of every call as one line of text.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/script_host.h"

// Serves each ScriptHost call from the public fields. Calls that change something or show
// something also append one line to `calls`, so a test can compare the whole sequence at once.
class FakeScriptHost : public ScriptHost {
 public:
  std::map<std::string, std::string> environment;
  std::string programFiles = "C:\\Program Files";  // empty: not set
  std::string temp = "C:\\Temp\\";                 // empty: none
  std::set<std::string> existing;
  std::map<std::string, std::string> savedPaths;
  bool yesAnswer = true;
  std::vector<std::string> calls;

  // Replaces %NAME% only when NAME is a key of `environment`; an unknown name or a lone "%" is
  // copied character by character. With HOME set to "C:", "%HOME%\\x" gives "C:\\x", while
  // "%NONE%" stays as written.
  bool expandEnvironment(const char* text, char* out, int capacity) override {
    std::string result;
    const std::string source = text;
    size_t i = 0;
    while (i < source.size()) {
      const size_t close = source[i] == '%' ? source.find('%', i + 1) : std::string::npos;
      if (close != std::string::npos && environment.count(source.substr(i + 1, close - i - 1))) {
        result += environment[source.substr(i + 1, close - i - 1)];
        i = close + 1;
      } else {
        result += source[i++];
      }
    }
    // A result of exactly `capacity` characters fails too, because the terminator would not fit,
    // and the buffer is then left without a terminator.
    if (static_cast<int>(result.size()) >= capacity) {
      // Like the system call: the buffer holds a cut result.
      std::memcpy(out, result.data(), capacity);
      return false;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
  }
  bool programFilesFolder(char* out, int capacity) override { return give(programFiles, out, capacity); }
  bool tempFolder(char* out, int capacity) override { return give(temp, out, capacity); }
  bool pathExists(const char* path) override { return existing.count(path) != 0; }
  // Refuses the first `foldersTaken` names, as if they existed already.
  int foldersTaken = 0;
  bool createNewFolder(const char* path) override {
    calls.push_back(std::string("create ") + path);
    // Post-decrement: with foldersTaken set to 2, the first two calls see 2 and 1 and fail, and
    // the third sees 0 and succeeds.
    return foldersTaken-- <= 0;
  }
  void setWindowTitle(void* window, const char* title) override { record(window, "title", title); }
  void setDestination(void* window, const char* path) override { record(window, "destination", path); }
  void addDestinationChoice(void* window, const char* path) override { record(window, "choice", path); }
  bool askYesNo(void* window, const char* question, const char* caption) override {
    record(window, "ask", std::string(question) + "|" + caption);
    return yesAnswer;
  }
  void endWindow(void* window, int result) override { record(window, "end", std::to_string(result)); }
  void runProgram(const char* command, bool isPresetup) override {
    calls.push_back(std::string(isPresetup ? "presetup " : "setup ") + command);
  }
  void deleteMatching(const char* mask) override { calls.push_back(std::string("delete ") + mask); }
  void createShortcut(const char* const fields[6]) override {
    std::string line = "shortcut";
    for (int i = 0; i < 6; i++) line += std::string(i == 0 ? " " : "|") + fields[i];
    calls.push_back(line);
  }
  void readSavedPath(char* path) override {
    calls.push_back(std::string("saved? ") + path);
    auto found = savedPaths.find(path);
    // The path buffer is overwritten in place only when the name has a saved value; otherwise it
    // is left as it was.
    if (found != savedPaths.end()) std::strcpy(path, found->second.c_str());
  }

 private:
  static bool give(const std::string& value, char* out, int capacity) {
    // An empty value stands for "not set"; a value needing `capacity` or more bytes is refused,
    // since its terminator must fit as well.
    if (value.empty() || static_cast<int>(value.size()) >= capacity) return false;
    std::strcpy(out, value.c_str());
    return true;
  }
  void record(void* window, const std::string& what, const std::string& text) {
    // A null window adds "(none)" to the word, e.g. "title(none) Setup".
    calls.push_back(what + (window == nullptr ? "(none)" : "") + " " + text);
  }
};
