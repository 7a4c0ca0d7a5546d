// Every dialog procedure of the installer passes each message here first:
// the right-to-left layout on WM_SETFONT, the translation of the dialog's
// caption and controls (and its scale entry) on WM_INITDIALOG.
#pragma once

#include <windows.h>

void dialogHook(HWND dialog, UINT message, const char* dialogName);
