/*
 * Window-free decisions for the installer's main window. cancelPressed writes the session's
 * cancelState, which autoStart and setupAllowed read, so after a Cancel neither starts anything.
 */
#include "frontend/main_window_rules.h"

#include "common/error_state.h"
#include "common/messages.h"
#include "common/strings.h"

int progressPercent(uint64_t total, uint64_t current) {
  uint32_t all = static_cast<uint32_t>(total);
  uint32_t done = static_cast<uint32_t>(current);
  // Example: a total of 4,000,000 with 2,000,000 done becomes 15,625 and 7,812, giving 49 percent,
  // not 50, because of the truncation.
  if (done > 1000000) {
    done /= 256;
    all /= 256;
  }
  // A zero total gives 0 instead of dividing, and a position past the total stops at 100.
  if (all == 0) return 0;
  if (done > all) return 100;
  return static_cast<int>(static_cast<uint64_t>(done) * 100 / all);
}

int summaryMessage(int exitCode) {
  switch (exitCode) {
    case kExitCannotCreate:
      return kMsgFilesNotCreated;
    case kExitDamaged:
      return kMsgFilesCorrupt;
    default:
      return kMsgErrorsEncountered;
  }
}

void buildDefaultText(const char* (*messageText)(int id), char* out, int capacity) {
  if (capacity <= 0) return;
  out[0] = 0;
  for (int id = kMsgDefaultText1; id <= kMsgDefaultText6; id++) {
    appendTextMax(out, " ", capacity);
    appendTextMax(out, emptyIfNone(messageText(id)), capacity);
  }
}

void folderErrorText(const char* folder, const char* reason, char* out, int capacity) {
  if (capacity <= 0) return;
  out[0] = 0;
  appendTextMax(out, "\"", capacity);
  appendTextMax(out, folder, capacity);
  appendTextMax(out, "\"\n", capacity);
  appendTextMax(out, emptyIfNone(reason), capacity);
}

bool cancelPressed(SfxSession& session) {
  // State 1 asks a running extraction to stop; with no error line yet, it is raised to 2 and the
  // window closes.
  if (session.extracting) session.cancelState = 1;
  if (!session.extracting || session.errorMessageCount == 0) {
    session.cancelState = 2;
    return true;
  }
  return false;
}

AutoStart autoStart(const SfxSession& session) {
  if (session.silentMode == 0 || session.cancelState != 0) return kNoAutoStart;
  return session.silentMode == 1 ? kStartAtOnce : kStartWhenShown;
}

bool setupAllowed(const SfxSession& session) { return session.cancelState == 0 && session.errorMessageCount == 0; }
