// A front end for tests: records every line and answers prompts from
// preset values. Install it for a test's scope with ScopedFrontEnd.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "common/front_end.h"
#include "common/messages.h"

class RecordingFrontEnd : public FrontEnd {
 public:
  std::vector<std::string> errors;  // error lines as shown
  int errorCount = 0;               // including the counted-only ones
  std::vector<std::string> lines;   // normal lines and texts
  std::vector<std::string> startedFiles;
  int progressCalls = 0;
  int pumpCalls = 0;
  bool stop = false;
  std::string password;  // answer to askPassword; empty means Cancel
  int passwordQuestions = 0;
  bool retryWriteAnswer = false;
  int replaceAnswer = kReplaceNo;
  std::string renameTo;
  std::string nextVolume;  // empty means Cancel
  int finishCalls = 0;

  const char* messageText(int id) override { return builtInMessage(id); }
  void logError(const char* line) override {
    errorCount++;
    if (line != nullptr) errors.push_back(line);
  }
  void logLine(const char* line) override { lines.push_back(line); }
  void logText(const char* text) override { lines.push_back(text); }
  bool fileStart(const char* name, bool skip) override {
    startedFiles.push_back(std::string(skip ? "skip " : "") + name);
    return !stop;
  }
  void progress(uint64_t, uint64_t, uint64_t, uint64_t) override { progressCalls++; }
  void pumpOne() override { pumpCalls++; }
  bool stopRequested() override { return stop; }
  bool askPassword(int, const char*, char* out, int capacity) override {
    passwordQuestions++;
    if (password.empty() || static_cast<int>(password.size()) >= capacity) return false;
    std::memcpy(out, password.c_str(), password.size() + 1);
    return true;
  }
  bool askNextVolume(char* volumeName) override {
    if (nextVolume.empty()) return false;
    std::strncpy(volumeName, nextVolume.c_str(), kPathCapacity - 1);
    volumeName[kPathCapacity - 1] = 0;
    return true;
  }
  int askReplace(char* name, uint32_t, uint32_t) override {
    if (replaceAnswer == kReplaceRenamed) {
      std::strncpy(name, renameTo.c_str(), kPathCapacity - 1);
      name[kPathCapacity - 1] = 0;
    }
    return replaceAnswer;
  }
  bool retryWrite(const char* text) override {
    lines.push_back(std::string("retry? ") + text);
    return retryWriteAnswer;
  }
  void finishAndWait() override { finishCalls++; }
};

// Installs a front end for the lifetime of the object.
class ScopedFrontEnd {
 public:
  explicit ScopedFrontEnd(FrontEnd* frontEnd) : previous_(::frontEnd()) { setFrontEnd(frontEnd); }
  ~ScopedFrontEnd() { setFrontEnd(previous_); }

 private:
  FrontEnd* previous_;
};
