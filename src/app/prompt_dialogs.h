// The prompts the extraction and the main window raise: password, next
// volume, existing file (with its rename dialog) and the license. Each runs
// its dialog template modally, owned by the main window.
#pragma once

#include <windows.h>

#include "common/types.h"

// True when `password` (capacity bytes) holds a non-empty password; the
// typed password is remembered in the session for the following files.
bool askPasswordPrompt(int purpose, const char* fileName, char* password, int capacity);
// The next volume's name, editable in place (kPathCapacity); true on OK.
bool askNextVolumePrompt(char* volumeName);
// What to do with an existing file: a ReplaceAnswer letter; with
// kReplaceRenamed `name` holds the new name.
int askReplacePrompt(char* name, uint32_t newSize, uint32_t newDosTime);
// 1 when the license was accepted or there is none, 0 when declined.
int showLicense(HWND owner);
