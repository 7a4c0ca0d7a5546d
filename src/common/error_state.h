// The process-wide outcome of the work as an exit code, and the ways every
// other layer reports trouble.
#pragma once

#include "common/types.h"

enum ExitCode {
  kExitSuccess = 0,
  kExitWarning = 1,
  kExitFatal = 2,
  kExitDamaged = 3,
  kExitWriteError = 5,
  kExitOpenError = 6,
  kExitNoMemory = 8,
  kExitCannotCreate = 9,
  kExitUserBreak = 255,
};

class ErrorState {
 public:
  int code() const { return code_; }
  void reset() { code_ = kExitSuccess; }
  // Records a code by precedence: a warning or a user break only over
  // nothing, a fatal error only over a warning, anything else always.
  void setCode(int code);

 private:
  int code_ = kExitSuccess;
};

ErrorState& errorState();

// Records the code, wipes every held secret (common/secrets.h), closes
// every open file (deleting unfinished output), lets the front end show its
// window one last time and ends the process with `code`.
[[noreturn]] void fail(int code);
// The step fail() takes before anything else: the file layer registers the
// closing of every open file here, so that the error state needs to know
// nothing of files. Registering again replaces the step.
void setFailCleanup(bool (*cleanup)());
[[noreturn]] void outOfMemory();
[[noreturn]] void fileCloseFailed(const char* name);
[[noreturn]] void fileReadFailed(const char* name);
[[noreturn]] void fileWriteFailed(const char* name);
[[noreturn]] void fileSeekFailed(const char* name);
bool retryWrite(const char* name);
void reportOpenFailure(const char* name);
void reportCreateFailure(const char* name);
void reportReadFailure(const char* name);
void reportWriteFailure(const char* name);

// Formats message `id` with its arguments and writes it as an error line,
// unless a stop was requested or the text is empty.
void reportError(int id, ...);
// Writes message `id` as an error line whatever the stop state.
void logError(int id, ...);
// Writes message `id` as a normal line.
void logLine(int id, ...);

// The wait hook, called on every packed read and unpacked write: once 100 ms
// have passed since its first call, it ends the process with the user-break
// code when a stop was requested and otherwise dispatches one message.
void keepResponsive();
