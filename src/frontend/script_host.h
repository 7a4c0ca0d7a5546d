// What the installer script needs from the system and from the window it
// addresses. The installer implements it with the Win32 calls; tests record
// the calls. `window` is the window the current phase addresses (the main
// window, the license dialog, or none), passed through unchanged.
#pragma once

#include "common/types.h"

class ScriptHost {
 public:
  virtual ~ScriptHost() {}

  // Replaces references to environment variables between percent signs.
  // False when the result does not fit in `capacity` bytes (NUL included).
  virtual bool expandEnvironment(const char* text, char* out, int capacity) = 0;
  // The program files folder from the registry; false when it is not set.
  virtual bool programFilesFolder(char* out, int capacity) = 0;
  // The system's temporary folder; false when there is none.
  virtual bool tempFolder(char* out, int capacity) = 0;
  // Whether anything of that name exists.
  virtual bool pathExists(const char* path) = 0;
  // Creates a folder that did not exist (one that does is never taken
  // over), open to its owner only when the process is elevated. False
  // when nothing new was created.
  virtual bool createNewFolder(const char* path) = 0;

  virtual void setWindowTitle(void* window, const char* title) = 0;
  // The destination box: its text, and an entry of its drop-down list.
  virtual void setDestination(void* window, const char* path) = 0;
  virtual void addDestinationChoice(void* window, const char* path) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool askYesNo(void* window, const char* question, const char* caption) = 0;
  // Ends the (dialog) window with that result.
  virtual void endWindow(void* window, int result) = 0;

  // The script's actions on the system.
  virtual void runProgram(const char* command, bool isPresetup) = 0;
  virtual void deleteMatching(const char* mask) = 0;
  // Folder kind, source, subfolder, description, shortcut name, icon.
  virtual void createShortcut(const char* const fields[6]) = 0;
  // Replaces `path` (kPathCapacity) by the folder remembered for it, if any.
  virtual void readSavedPath(char* path) = 0;
};
