// The decisions behind the installer's prompts that need no window: which
// answers the session already holds, and what a dialog's result means for
// the run. The dialogs themselves live in src/app.
#pragma once

#include "frontend/sfx_session.h"

// Results of the replace dialog, one per button; the close box is Cancel.
enum ReplaceDialogResult {
  kReplaceDialogYes = 1,
  kReplaceDialogNo = 2,
  kReplaceDialogYesToAll = 3,
  kReplaceDialogRename = 4,
  kReplaceDialogCancel = 5,
  kReplaceDialogNoToAll = 6,
};

// Characters the rename dialog hands back, terminator included: a name,
// not a whole path.
const int kRenameCapacity = 80;

// The remembered password, copied into `password` (capacity bytes); true
// when there was one, so that the user is not asked again.
bool takeRememberedPassword(const SfxSession& session, char* password, int capacity);
// After the password dialog: OK hands out the typed password (kept in the
// session), anything else empties `password` and asks the run to stop.
// True when `password` holds a non-empty password.
bool finishPasswordPrompt(SfxSession& session, bool confirmed, char* password, int capacity);

// The answer the session gives without asking: kReplaceYes after Yes to All
// (or the script's Overwrite 1), kReplaceNo after No to All (Overwrite 2),
// 0 when the user has to be asked.
int stickyReplaceAnswer(const SfxSession& session);
// The answer letter of a replace dialog result, remembering Yes to All and
// No to All and asking the run to stop on Cancel. kReplaceRenamed means the
// rename dialog comes next; 0 for a result no button gives.
int replaceAnswerFor(SfxSession& session, int dialogResult);
