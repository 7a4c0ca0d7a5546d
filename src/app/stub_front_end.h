// The installer's front end: the extraction's lines go to the main window's
// text pane (errors in bold dark red, counted in the session), its progress
// to the progress bar, its questions to the prompt dialogs, and a fatal
// error waits until the user has closed the window.
#pragma once

#include "common/front_end.h"

class StubFrontEnd : public FrontEnd {
 public:
  const char* messageText(int id) override;
  void logError(const char* line) override;
  void logLine(const char* line) override;
  void logText(const char* text) override;
  bool fileStart(const char* name, bool skip) override;
  void progress(uint64_t archiveTotal, uint64_t archivePosition, uint64_t fileSize,
                uint64_t fileWritten) override;
  void pumpOne() override;
  bool stopRequested() override;
  bool askPassword(int purpose, const char* fileName, char* password, int capacity) override;
  bool askNextVolume(char* volumeName) override;
  int askReplace(char* name, uint32_t newSize, uint32_t newDosTime) override;
  bool retryWrite(const char* text) override;
  void finishAndWait() override;
};
