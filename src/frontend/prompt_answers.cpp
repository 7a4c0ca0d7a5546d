/*
 * Turns the answers the session already holds, and the results of the password and replace
 * dialogs, into decisions for the shared SfxSession. Cancel or a declined password sets
 * cancelState to 1. Yes to All and No to All set the flags that stickyReplaceAnswer reads before
 * another replace dialog would be shown.
 */
#include "frontend/prompt_answers.h"

#include "common/front_end.h"
#include "common/strings.h"

namespace {

// Copies at most capacity - 1 characters and always terminates.
void copyLimited(char* destination, const char* source, int capacity) {
  // With a zero or negative capacity, not even the terminator may be written, so the destination
  // is left untouched.
  if (capacity <= 0) return;
  destination[0] = 0;
  appendTextMax(destination, source, capacity);
}

}  // namespace

bool takeRememberedPassword(const SfxSession& session, char* password, int capacity) {
  if (session.password[0] == 0) return false;
  copyLimited(password, session.password, capacity);
  return true;
}

bool finishPasswordPrompt(SfxSession& session, bool confirmed, char* password, int capacity) {
  if (capacity <= 0) return false;
  if (confirmed) {
    copyLimited(password, session.password, capacity);
  } else {
    password[0] = 0;
    session.cancelState = 1;
  }
  return password[0] != 0;
}

int stickyReplaceAnswer(const SfxSession& session) {
  // overwriteAll is checked first, so it wins when both flags are set.
  if (session.overwriteAll) return kReplaceYes;
  if (session.skipExisting) return kReplaceNo;
  return 0;
}

int replaceAnswerFor(SfxSession& session, int dialogResult) {
  switch (dialogResult) {
    case kReplaceDialogYesToAll:
      session.overwriteAll = true;
      return kReplaceYes;
    case kReplaceDialogYes:
      return kReplaceYes;
    case kReplaceDialogNoToAll:
      session.skipExisting = true;
      return kReplaceNo;
    case kReplaceDialogNo:
      return kReplaceNo;
    case kReplaceDialogRename:
      return kReplaceRenamed;
    case kReplaceDialogCancel:
      session.cancelState = 1;
      return kReplaceCancel;
    default:
      return 0;
  }
}
