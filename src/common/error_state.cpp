/*
 * Keeps the process exit code, passes message ids through the installed front end, and ends the
 * process on fatal errors. Message text comes from the front end when one is installed, else from
 * the built-in table; an empty text writes nothing. fail() runs its steps in a fixed order and
 * never returns. The report and log helpers only write lines and leave the exit code as it is.
 */
#include "common/error_state.h"

#include <stdarg.h>

#include "common/front_end.h"
#include "common/messages.h"
#include "common/secrets.h"
#include "common/strings.h"
#include "os/os.h"

namespace {

ErrorState processErrorState;

const char* messageFor(int id) {
  FrontEnd* ui = frontEnd();
  return ui != nullptr ? ui->messageText(id) : builtInMessage(id);
}

// Formats message `id` into `line`; false when the text is empty.
bool formatMessage(char* line, int id, va_list arguments) {
  const char* format = messageFor(id);
  if (format == nullptr || format[0] == 0) return false;
  formatTextV(line, format, arguments);
  return true;
}

// Set through setFailCleanup; fail() ignores its result.
bool (*failCleanup)() = nullptr;

bool tickStartKnown = false;
uint32_t tickStart = 0;

}  // namespace

ErrorState& errorState() { return processErrorState; }

void ErrorState::setCode(int code) {
  // For example, a warning then a fatal error leaves 2, and a fatal error then a warning keeps 2.
  // kExitDamaged or any other code, 0 included, replaces whatever is there.
  switch (code) {
    case kExitWarning:
    case kExitUserBreak:
      if (code_ == kExitSuccess) code_ = code;
      break;
    case kExitFatal:
      if (code_ == kExitSuccess || code_ == kExitWarning) code_ = code;
      break;
    default:
      code_ = code;
      break;
  }
}

void fail(int code) {
  processErrorState.setCode(code);
  // Passwords first: the front end's last window may stay up for long.
  wipeSecrets();
  // The registered cleanup runs before the front end's final wait, and that wait comes before the
  // exit.
  if (failCleanup != nullptr) failCleanup();
  if (FrontEnd* ui = frontEnd()) ui->finishAndWait();
  os::exitProcess(code);
}

void setFailCleanup(bool (*cleanup)()) { failCleanup = cleanup; }

void outOfMemory() {
  logError(kMsgNoMemory);
  fail(kExitNoMemory);
}

void fileCloseFailed(const char* name) {
  (void)name;  // the close-error line carries no name
  reportError(kMsgCloseError);
  fail(kExitFatal);
}

void fileReadFailed(const char* name) {
  reportReadFailure(name);
  fail(kExitFatal);
}

void fileWriteFailed(const char* name) {
  reportWriteFailure(name);
  fail(kExitWriteError);
}

void fileSeekFailed(const char* name) {
  (void)name;
  reportError(kMsgSeekError);
  fail(kExitFatal);
}

bool retryWrite(const char* name) {
  FrontEnd* ui = frontEnd();
  if (ui == nullptr) return false;
  // The buffer has room for a full path plus the message around it.
  char text[kPathCapacity + 128];
  formatText(text, messageFor(kMsgWriteError), name);
  return ui->retryWrite(text);
}

void reportOpenFailure(const char* name) { reportError(kMsgCannotOpen, name); }
void reportCreateFailure(const char* name) { reportError(kMsgCannotCreate, name); }
void reportReadFailure(const char* name) { reportError(kMsgReadError, name); }
void reportWriteFailure(const char* name) { reportError(kMsgWriteError, name); }

namespace {

enum LineKind { kErrorLine, kErrorLineAfterStop, kNormalLine };

// Formats message `id` and hands it to the front end as a line of `kind`;
// an empty text writes nothing.
void writeMessage(LineKind kind, int id, va_list arguments) {
  FrontEnd* ui = frontEnd();
  // Plain error lines are dropped once a stop was requested, while logError's lines are not. With
  // no front end nothing is written.
  if (ui == nullptr || (kind == kErrorLine && ui->stopRequested())) return;
  char line[kPathCapacity];
  if (!formatMessage(line, id, arguments)) return;
  if (kind == kNormalLine) ui->logLine(line);
  else ui->logError(line);
}

}  // namespace

void reportError(int id, ...) {
  va_list arguments;
  va_start(arguments, id);
  writeMessage(kErrorLine, id, arguments);
  va_end(arguments);
}

void logError(int id, ...) {
  va_list arguments;
  va_start(arguments, id);
  writeMessage(kErrorLineAfterStop, id, arguments);
  va_end(arguments);
}

void logLine(int id, ...) {
  va_list arguments;
  va_start(arguments, id);
  writeMessage(kNormalLine, id, arguments);
  va_end(arguments);
}

void keepResponsive() {
  const uint32_t now = os::tickCount();
  if (!tickStartKnown) {
    tickStartKnown = true;
    tickStart = now;
  }
  // The signed difference still holds when the tick counter wraps: a start of 0xFFFFFFF0 and a now
  // of 0x60 give 0x70, which is 112 ms. tickStart never moves, so after the first 100 ms every
  // call checks for a stop and pumps.
  if (static_cast<int32_t>(now - tickStart) <= 100) return;
  FrontEnd* ui = frontEnd();
  if (ui == nullptr) return;
  if (ui->stopRequested()) {
    processErrorState.setCode(kExitUserBreak);
    fail(kExitUserBreak);
  }
  ui->pumpOne();
}
