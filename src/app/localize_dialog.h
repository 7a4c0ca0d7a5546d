// A dialog in the user's language: its caption and control texts from the
// messages block, keyed by the dialog's resource name, and its scale entry
// applied to the dialog and every control.
#pragma once

#include <windows.h>

// Runs on WM_INITDIALOG, before the dialog's own initialisation.
void localizeDialog(HWND dialog, const char* dialogName);
