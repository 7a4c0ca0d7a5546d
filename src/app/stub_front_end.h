// The stub's front end while it has no window yet: messages come from the
// built-in texts, error lines are only counted, prompts get their safe
// answers, and a failed write asks Retry or Cancel in a message box.
#pragma once

#include "common/front_end.h"

class StubFrontEnd : public FrontEnd {
 public:
  int errorMessageCount = 0;

  const char* messageText(int id) override;
  void logError(const char*) override { errorMessageCount++; }
  void logLine(const char*) override {}
  void logText(const char*) override {}
  bool fileStart(const char*, bool) override { return true; }
  void progress(uint64_t, uint64_t, uint64_t, uint64_t) override {}
  void pumpOne() override {}
  bool stopRequested() override { return false; }
  bool askPassword(int, const char*, char*, int) override { return false; }
  bool askNextVolume(char*) override { return false; }
  int askReplace(char*, uint32_t, uint32_t) override { return kReplaceNo; }
  bool retryWrite(const char* text) override;
  void finishAndWait() override {}
};
