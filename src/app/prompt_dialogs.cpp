#include "app/prompt_dialogs.h"

#include "app/installer.h"
#include "app/license_dialog.h"
#include "app/next_volume_dialog.h"
#include "app/password_dialog.h"
#include "app/rename_dialog.h"
#include "app/replace_dialog.h"
#include "common/front_end.h"
#include "frontend/prompt_answers.h"

bool askPasswordPrompt(int purpose, const char* fileName, char* password, int capacity) {
  Installer& state = installer();
  HWND owner = state.mainWindow;
  // The headers of an archive may be asked for before the window is shown.
  if (purpose == kPasswordForHeaders && (owner == nullptr || !IsWindowVisible(owner))) owner = nullptr;
  if (takeRememberedPassword(state.session, password, capacity)) return password[0] != 0;
  const INT_PTR result = runPasswordDialog(owner, fileName, state.session.password);
  return finishPasswordPrompt(state.session, result == 1, password, capacity);
}

bool askNextVolumePrompt(char* volumeName) {
  return runNextVolumeDialog(installer().mainWindow, volumeName) == 1;
}

int askReplacePrompt(char* name, uint32_t newSize, uint32_t newDosTime) {
  Installer& state = installer();
  for (;;) {
    int answer = stickyReplaceAnswer(state.session);
    if (answer == 0) answer = replaceAnswerFor(state.session, static_cast<int>(runReplaceDialog(
                                                                  state.mainWindow, name, newSize, newDosTime)));
    if (answer == kReplaceYes) {
      // A read-only file could not be overwritten.
      SetFileAttributesA(name, 0);
      return answer;
    }
    if (answer != kReplaceRenamed) return answer;
    if (runRenameDialog(state.mainWindow, name) == 1) return kReplaceRenamed;
    // The rename was cancelled: the same question again.
  }
}

int showLicense(HWND owner) { return runLicenseDialog(owner) == 1 ? 1 : 0; }
