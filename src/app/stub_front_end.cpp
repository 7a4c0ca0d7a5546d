/*
 * Connects the extraction's FrontEnd calls to the installer's window and session. Each report goes
 * through appendKeepingLastError so that a caller can still read the error of the failed operation
 * afterwards. fileStart and progress each pump one window message, which keeps the window live and
 * lets a cancel reach session().cancelState before the next file. Every prompt flushes the log
 * first.
 */
#include "app/stub_front_end.h"

#include <windows.h>

#include "app/installer.h"
#include "app/main_window.h"
#include "app/prompt_dialogs.h"
#include "common/messages.h"
#include "common/strings.h"
#include "frontend/main_window_rules.h"

namespace {

// All front-end calls share the installer's one session, which holds the error count and the
// cancel state.
SfxSession& session() { return installer().session; }

// Window messages may change the thread's last-error value, which the
// caller of a report still wants to read.
void appendKeepingLastError(const char* text, bool isError) {
  const DWORD lastError = GetLastError();
  appendLogLine(text, isError);
  SetLastError(lastError);
}

}  // namespace

const char* StubFrontEnd::messageText(int id) { return ::messageText(id); }

void StubFrontEnd::logError(const char* line) {
  // An empty line is dropped and not counted. A null line adds no text but still counts as an
  // error.
  if (line != nullptr && line[0] == 0) return;
  if (line != nullptr) appendKeepingLastError(line, true);
  session().errorMessageCount++;
}

void StubFrontEnd::logLine(const char* line) { appendKeepingLastError(line, false); }

void StubFrontEnd::logText(const char* text) { appendKeepingLastError(text, false); }

bool StubFrontEnd::fileStart(const char* name, bool skip) {
  char line[kPathCapacity];
  formatText(line, ::messageText(skip ? kMsgSkipping : kMsgExtracting), name);
  appendKeepingLastError(line, false);
  pumpOneMessage();
  // The cancel state is read after the message is pumped, so a cancel handled in that message
  // already stops this file.
  return session().cancelState == 0;
}

void StubFrontEnd::progress(uint64_t archiveTotal, uint64_t archivePosition, uint64_t, uint64_t) {
  // Only the archive's totals drive the bar; the per-file size and written count are ignored.
  showProgress(progressPercent(archiveTotal, archivePosition));
  pumpOneMessage();
}

void StubFrontEnd::pumpOne() { pumpOneMessage(); }

bool StubFrontEnd::stopRequested() { return session().cancelState != 0; }

// Before a prompt the log shows every line so far.
bool StubFrontEnd::askPassword(int purpose, const char* fileName, char* password, int capacity) {
  flushLog();
  return askPasswordPrompt(purpose, fileName, password, capacity);
}

bool StubFrontEnd::askNextVolume(char* volumeName) {
  flushLog();
  return askNextVolumePrompt(volumeName);
}

int StubFrontEnd::askReplace(char* name, uint32_t newSize, uint32_t newDosTime) {
  flushLog();
  return askReplacePrompt(name, newSize, newDosTime);
}

bool StubFrontEnd::retryWrite(const char* text) {
  // MessageBoxA runs its own message loop and may change the last-error value, so it is saved here
  // and restored afterwards.
  const DWORD lastError = GetLastError();
  flushLog();
  const int answer =
      MessageBoxA(installer().ownerWindow, text, ::messageText(kMsgError), MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  SetLastError(lastError);
  // Cancel, or closing the box, gives false.
  return answer == IDRETRY;
}

void StubFrontEnd::finishAndWait() { waitForClose(); }
