/*
 * Runs the password dialog modally. runPasswordDialog puts the file name and the caller's buffer
 * in a PasswordRequest on its own stack and passes its address as the init parameter. passwordProc
 * keeps that address in DWLP_USER so the OK handler can write the typed text back. The request
 * outlives the dialog because DialogBoxParamA returns only after EndDialog.
 */
#include "app/password_dialog.h"

#include "app/dialog_hook.h"
#include "app/installer.h"
#include "frontend/sfx_session.h"
#include "res/resource_ids.h"

namespace {

const char kDialogName[] = "GETPASSWORD1";

struct PasswordRequest {
  const char* fileName;
  char* password;
};

INT_PTR CALLBACK passwordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  dialogHook(dialog, message, kDialogName);
  switch (message) {
    case WM_INITDIALOG: {
      const PasswordRequest* request = reinterpret_cast<const PasswordRequest*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, IDC_PASSWORD_FILE, request->fileName);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        const PasswordRequest* request = reinterpret_cast<const PasswordRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // The caller's buffer must hold kPasswordCapacity bytes; longer typed text is cut and
        // still terminated.
        GetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, request->password, kPasswordCapacity);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

INT_PTR runPasswordDialog(HWND owner, const char* fileName, char* password) {
  // A null file name is shown as an empty text.
  PasswordRequest request = {fileName != nullptr ? fileName : "", password};
  return DialogBoxParamA(installer().instance, kDialogName, owner, passwordProc,
                         reinterpret_cast<LPARAM>(&request));
}
