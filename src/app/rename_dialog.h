// RENAMEDLG: a new name for a file that already exists.
#pragma once

#include <windows.h>

// Shows `name` in both edits; OK copies the edited one back into `name`
// (at most kRenameCapacity characters with the terminator) and gives 1,
// Cancel gives 0.
INT_PTR runRenameDialog(HWND owner, char* name);
