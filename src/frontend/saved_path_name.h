// The remembered destination: one registry value per destination the script
// names, under a name the registry accepts.
#pragma once

// Registry key under the current user that holds the remembered folders.
extern const char kSavedPathKey[];

// The value name of a script destination: the path with every ":", "\" and
// "/" turned into "%". `out` holds kPathCapacity characters; longer paths are
// cut.
void savedPathValueName(const char* initialPath, char* out);
