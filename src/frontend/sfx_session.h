// The installer's process-wide record: what the command line, the script and
// the user's answers decided, shared by the start-up code, the script, the
// main window and the prompts. Zero-filled at start; the window handles live
// with the windows themselves.
#pragma once

#include "common/types.h"

struct SfxSession {
  char modulePath[kPathCapacity];
  // The switches as typed after the program name; passed on to the Setup
  // and Presetup programs.
  char switchTail[kPathCapacity];
  // 0 interactive, 1 no windows unless something fails, other digits: the
  // window is shown and the installation starts by itself.
  int silentMode;
  bool silentSwitch;

  // The archive comment (the script), NUL-terminated; length 0: no script.
  char* commentText;
  int commentLength;
  // Collected by Text and License; owned, released with releaseTexts.
  char* htmlText;
  char* licenseText;
  // The destination as the script's Path resolved it; also the key of the
  // remembered destination.
  char initialPath[kPathCapacity];

  bool tempMode;
  bool tempDeclined;
  // The temporary folder this process created for TempMode; empty when
  // none. Only this folder is ever removed at the end.
  char tempFolder[kPathCapacity];
  bool savePath;
  // 0 running, 1 stop requested, 2 window closed or run over.
  int cancelState;
  bool overwriteAll;
  bool skipExisting;
  int errorMessageCount;
  bool extracting;
  bool finished;
  bool fatalError;
  bool logStarted;
  char password[kPasswordCapacity];
};

// Zero-fills the record.
void resetSession(SfxSession& session);
// Frees htmlText and licenseText.
void releaseScriptTexts(SfxSession& session);
// Overwrites the remembered password.
void wipePassword(SfxSession& session);
