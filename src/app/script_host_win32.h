// The script's actions on the system: programs, deletions, shortcuts, the
// remembered destination and the temporary folder, with the Win32 calls.
#pragma once

#include <windows.h>

#include "frontend/script_host.h"

class Win32ScriptHost : public ScriptHost {
 public:
  bool expandEnvironment(const char* text, char* out, int capacity) override;
  bool programFilesFolder(char* out, int capacity) override;
  bool tempFolder(char* out, int capacity) override;
  bool pathExists(const char* path) override;
  bool createNewFolder(const char* path) override;

  void setWindowTitle(void* window, const char* title) override;
  void setDestination(void* window, const char* path) override;
  void addDestinationChoice(void* window, const char* path) override;
  bool askYesNo(void* window, const char* question, const char* caption) override;
  void endWindow(void* window, int result) override;

  void runProgram(const char* command, bool isPresetup) override;
  void deleteMatching(const char* mask) override;
  void createShortcut(const char* const fields[6]) override;
  void readSavedPath(char* path) override;
};

// Remembers the destination the user chose under the script's Path.
void writeSavedPath(const char* folder);
// Removes the temporary extraction folder of TempMode with all it holds.
void removeTempFolder();
// The major version of Windows NT, 0 on other platforms; read once.
int ntMajorVersion();
