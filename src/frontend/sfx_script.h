// The installer script in the archive comment. It is run over whole once per
// phase of the installation; each command acts only in its own phase (Silent
// and Overwrite in all of them). The script keeps no state of its own: its
// effects go to the session record and, through the host, to the window and
// the system.
#pragma once

#include "frontend/script_host.h"
#include "frontend/sfx_session.h"

enum ScriptPhase {
  kPhasePrepare,    // main window opening, after the comment was read
  kPhaseDialog,     // main window opening, after the default text
  kPhaseLicense,    // license dialog opening
  kPhaseTemp,       // main window opening, after the license
  kPhasePresetup,   // Install pressed, destination entered
  kPhaseDelete,     // right after Presetup
  kPhaseShortcuts,  // after the extraction
  kPhaseSetup,      // after the main window has closed
};

enum ScriptKeyword {
  kKeyNone,
  kKeyDelete,
  kKeyText,
  kKeyTitle,
  kKeyPath,
  kKeySilent,
  kKeyOverwrite,
  kKeySetup,
  kKeyTempMode,
  kKeyLicense,
  kKeyPresetup,
  kKeyExtSign,
  kKeyShortcut,
  kKeySavePath,
};

// The command a keyword names, compared without regard to case; kKeyNone
// for anything else.
ScriptKeyword findKeyword(const char* keyword);

// Prefix of the temporary extraction folders.
extern const char kTempFolderPrefix[];

class SfxScript {
 public:
  SfxScript(SfxSession& session, ScriptHost& host) : session_(session), host_(host) {}

  // Interprets the whole text for one phase; nothing without a text.
  void run(void* window, const char* text, ScriptPhase phase);

 private:
  struct Buffers;

  void execute(ScriptKeyword keyword, ScriptPhase phase, Buffers& buffers, const char* next);
  void appendHtmlText(const char* piece);
  void setPath(const char* value);
  void setSilent(const char* value);
  void setOverwrite(const char* value);
  void prepareTempFolder(Buffers& buffers);

  SfxSession& session_;
  ScriptHost& host_;
  void* window_ = nullptr;
};
