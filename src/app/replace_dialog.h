// REPLACEFILEDLG: a file about to be extracted already exists. Shows both
// files' icons, sizes and times and ends with one of the
// ReplaceDialogResult values.
#pragma once

#include <windows.h>

#include "common/types.h"

INT_PTR runReplaceDialog(HWND owner, const char* existingName, uint32_t newSize, uint32_t newDosTime);
