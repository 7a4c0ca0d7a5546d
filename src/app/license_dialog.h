// LICENSEDLG: the script's license text, to be accepted before the
// installation. Never shown when the script has no License command.
#pragma once

#include <windows.h>

// 1 accepted (or no license), 0 declined or closed.
INT_PTR runLicenseDialog(HWND owner);
