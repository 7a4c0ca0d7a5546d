#include "app/dialog_hook.h"

#include "app/installer.h"
#include "app/localize_dialog.h"
#include "frontend/message_table.h"

void dialogHook(HWND dialog, UINT message, const char* dialogName) {
  if (message == WM_SETFONT) {
    // The dialog gets its font before its controls are created, so they
    // inherit the mirrored layout from it.
    MessageTable* messages = installer().messages;
    if (messages != nullptr && messages->rightToLeft())
      SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  } else if (message == WM_INITDIALOG) {
    localizeDialog(dialog, dialogName);
  }
}
