#include "app/license_dialog.h"

#include <richedit.h>

#include "app/dialog_hook.h"
#include "app/html_view.h"
#include "app/installer.h"
#include "app/script_host_win32.h"
#include "common/memory.h"
#include "frontend/sfx_script.h"
#include "res/resource_ids.h"

namespace {

const char kDialogName[] = "LICENSEDLG";
const int kLicenseTextLimit = 65536;

// False when there is no license, and the dialog has ended already.
bool initLicenseDialog(HWND dialog) {
  Installer& state = installer();
  if (state.sideBitmap != nullptr)
    SendDlgItemMessageA(dialog, IDC_LICENSE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(state.sideBitmap));
  // Meant for a rich edit control; the plain edit of the template ignores both.
  SendDlgItemMessageA(dialog, IDC_LICENSE_TEXT, EM_EXLIMITTEXT, 0, kLicenseTextLimit);
  SendDlgItemMessageA(dialog, IDC_LICENSE_TEXT, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));

  Win32ScriptHost host;
  SfxScript(state.session, host).run(dialog, state.session.commentText, kPhaseLicense);
  if (state.session.licenseText == nullptr) {
    EndDialog(dialog, 1);
    return false;
  }
  const HWND textControl = GetDlgItem(dialog, IDC_LICENSE_TEXT);
  if (state.licenseView != nullptr) state.licenseView->show(state.instance, textControl, state.session.licenseText);
  else SetWindowTextA(textControl, state.session.licenseText);
  release(state.session.licenseText);
  state.session.licenseText = nullptr;
  return true;
}

void endLicenseDialog(HWND dialog, INT_PTR result) {
  if (installer().licenseView != nullptr) installer().licenseView->hideWindow();
  EndDialog(dialog, result);
}

INT_PTR CALLBACK licenseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  dialogHook(dialog, message, kDialogName);
  switch (message) {
    case WM_INITDIALOG:
      if (!initLicenseDialog(dialog)) return TRUE;
      // Focus on Accept: a focused plain-text pane would show its whole
      // text selected.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        endLicenseDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {  // Decline, Escape and the close box
        endLicenseDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

INT_PTR runLicenseDialog(HWND owner) {
  return DialogBoxParamA(installer().instance, kDialogName, owner, licenseProc, 0);
}
