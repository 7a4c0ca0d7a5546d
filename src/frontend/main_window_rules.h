// The decisions of the installer's main window that need no window system:
// the progress bar position, the summary after a run with errors, the
// default text, what Cancel does, and whether the installation starts by
// itself. The window code carries them out with the Win32 calls.
#pragma once

#include "common/types.h"
#include "frontend/sfx_session.h"

// The progress bar position (0 to 100) from the low 32 bits of the archive's
// total size and of the current position; both are divided by 256 first when
// the position passes 1,000,000, so that the product stays in 32 bits.
int progressPercent(uint64_t total, uint64_t current);

// The message of the summary box after a run that wrote error lines, chosen
// by the error state's code: files that could not be created, corrupt
// installation files, or the general "errors encountered" text.
int summaryMessage(int exitCode);

// The text shown when the script has none: a space and each of the six
// default messages in turn. `messageText` gives a message's text; the result
// is cut to capacity - 1 characters.
void buildDefaultText(const char* (*messageText)(int id), char* out, int capacity);

// The box text when the destination cannot be entered: the folder in double
// quotes, a line feed and `reason`; cut to capacity - 1 characters.
void folderErrorText(const char* folder, const char* reason, char* out, int capacity);

// Cancel pressed (or the close box): during an extraction it asks for a
// stop; before or after one, or during one that wrote no error line yet,
// the window closes. True when the window is to end (result 0).
bool cancelPressed(SfxSession& session);

enum AutoStart {
  kNoAutoStart,     // wait for the user's Install
  kStartAtOnce,     // run the whole installation before the window shows
  kStartWhenShown,  // show the window, then install
};
// Whether the window presses Install itself once its initialisation is done.
AutoStart autoStart(const SfxSession& session);

// The Setup phase may run after the window has closed: nothing was cancelled
// and no error line was written.
bool setupAllowed(const SfxSession& session);
