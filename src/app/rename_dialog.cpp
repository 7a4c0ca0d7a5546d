#include "app/rename_dialog.h"

#include "app/dialog_hook.h"
#include "app/installer.h"
#include "frontend/prompt_answers.h"
#include "res/resource_ids.h"

namespace {

const char kDialogName[] = "RENAMEDLG";

INT_PTR CALLBACK renameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  dialogHook(dialog, message, kDialogName);
  switch (message) {
    case WM_INITDIALOG: {
      const char* name = reinterpret_cast<const char*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, IDC_RENAME_OLD, name);
      SetDlgItemTextA(dialog, IDC_RENAME_NEW, name);
      // The user comes to type the new name, not to read the old one.
      const HWND newName = GetDlgItem(dialog, IDC_RENAME_NEW);
      SetFocus(newName);
      SendMessageA(newName, EM_SETSEL, 0, -1);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char* name = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // The caller's buffer holds a whole path, but the answer is a name:
        // longer texts are cut.
        GetDlgItemTextA(dialog, IDC_RENAME_NEW, name, kRenameCapacity);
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

INT_PTR runRenameDialog(HWND owner, char* name) {
  return DialogBoxParamA(installer().instance, kDialogName, owner, renameProc, reinterpret_cast<LPARAM>(name));
}
