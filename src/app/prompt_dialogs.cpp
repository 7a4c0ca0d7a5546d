#include "app/prompt_dialogs.h"

#include "app/installer.h"
#include "app/license_dialog.h"
#include "app/next_volume_dialog.h"
#include "app/password_dialog.h"
#include "app/rename_dialog.h"
#include "app/replace_dialog.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "frontend/prompt_answers.h"

namespace {

// A dialog that could not be created (no display, a missing template) asked
// nobody: the run fails with the fatal code, and the caller takes the
// prompt's way out (Cancel, Decline), so that it neither asks again for
// ever nor ends as if the user had chosen to stop.
INT_PTR checkedDialog(INT_PTR result) {
  if (result == -1) errorState().setCode(kExitFatal);
  return result;
}

}  // namespace

bool askPasswordPrompt(int purpose, const char* fileName, char* password, int capacity) {
  Installer& state = installer();
  HWND owner = state.mainWindow;
  // The headers of an archive may be asked for before the window is shown.
  if (purpose == kPasswordForHeaders && (owner == nullptr || !IsWindowVisible(owner))) owner = nullptr;
  if (takeRememberedPassword(state.session, password, capacity)) return password[0] != 0;
  const INT_PTR result = checkedDialog(runPasswordDialog(owner, fileName, state.session.password));
  return finishPasswordPrompt(state.session, result == 1, password, capacity);
}

bool askNextVolumePrompt(char* volumeName) {
  return checkedDialog(runNextVolumeDialog(installer().mainWindow, volumeName)) == 1;
}

int askReplacePrompt(char* name, uint32_t newSize, uint32_t newDosTime) {
  Installer& state = installer();
  for (;;) {
    int answer = stickyReplaceAnswer(state.session);
    if (answer == 0) {
      const INT_PTR result = checkedDialog(runReplaceDialog(state.mainWindow, name, newSize, newDosTime));
      answer = replaceAnswerFor(state.session, result == -1 ? kReplaceDialogCancel : static_cast<int>(result));
    }
    if (answer == kReplaceYes) {
      // A read-only file could not be overwritten.
      SetFileAttributesA(name, 0);
      return answer;
    }
    if (answer != kReplaceRenamed) return answer;
    const INT_PTR renamed = checkedDialog(runRenameDialog(state.mainWindow, name));
    if (renamed == 1) return kReplaceRenamed;
    if (renamed == -1) return replaceAnswerFor(state.session, kReplaceDialogCancel);
    // The rename was cancelled: the same question again.
  }
}

int showLicense(HWND owner) { return checkedDialog(runLicenseDialog(owner)) == 1 ? 1 : 0; }
