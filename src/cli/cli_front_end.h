// The command-line tool's front end: lines go to the terminal, prompts are
// plain questions on the terminal, and without a terminal every prompt gets
// its safe answer (no password, no overwrite).
#pragma once

#include <string>

#include "common/front_end.h"

class CliFrontEnd : public FrontEnd {
 public:
  bool quiet = false;         // no normal lines
  bool assumeYes = false;     // replace existing files without asking
  std::string password;       // given on the command line; asked when empty
  int errorLines = 0;

  const char* messageText(int id) override;
  void logError(const char* line) override;
  void logLine(const char* line) override;
  void logText(const char* text) override;
  bool fileStart(const char* name, bool skip) override;
  void progress(uint64_t archiveTotal, uint64_t archivePosition, uint64_t fileSize, uint64_t fileWritten) override;
  void pumpOne() override {}
  bool stopRequested() override { return false; }
  bool askPassword(int purpose, const char* fileName, char* password, int capacity) override;
  bool askNextVolume(char* volumeName) override;
  int askReplace(char* name, uint32_t newSize, uint32_t newDosTime) override;
  bool retryWrite(const char* text) override;
  void finishAndWait() override {}
};

// True when standard input and standard error are a terminal a person can
// answer on.
bool haveTerminal();
// Reads one line from the terminal; `hidden` turns echo off (passwords).
bool readTerminalLine(std::string& line, bool hidden);
