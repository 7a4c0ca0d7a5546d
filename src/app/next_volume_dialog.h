// ASKNEXTVOL: the next volume of a multi-volume set cannot be found; the
// user may edit its name, browse for it, or stop.
#pragma once

#include <windows.h>

// Shows `volumeName` (kPathCapacity characters, in and out); OK copies the
// edited name back and gives 1, Cancel gives 0.
INT_PTR runNextVolumeDialog(HWND owner, char* volumeName);
// The common file browser over `volumeName` (kPathCapacity), listing the
// wanted volume's name first; true when a file was chosen (it is then in
// `volumeName`).
bool browseForVolume(HWND owner, char* volumeName);
