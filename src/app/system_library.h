// Libraries are loaded by name from the system folder only: an installer
// usually runs from a downloads folder, where anyone can drop a DLL next to
// it.
#pragma once

#include <windows.h>

// Limits the search for libraries the process loads later (including those
// the system loads on its behalf) to the system folder, where the system
// allows it. Called first thing at start-up.
void restrictLibrarySearch();
// Loads a library from the system folder; null when it is not there.
HMODULE loadSystemLibrary(const char* name);
