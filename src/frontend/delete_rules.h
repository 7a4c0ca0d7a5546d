// The rules of the script's Delete command that need no file system: when a
// wildcard deletion must stop because the destination is a whole drive or
// share, and the name a file in use is moved aside to.
#pragma once

// The folder is a root: shorter than 4 characters, or no longer than its
// drive ("C:\") or network share ("\\server\share\") part.
bool isRootFolder(const char* folder);
// A folder matched by `mask` may not be deleted with everything in it: the
// destination is a root and the mask has a wildcard.
bool deleteStopsAtRoot(const char* destination, const char* mask);
// "<name>.<n>.tmp" into `out` (kPathCapacity characters); false when it does
// not fit.
bool asideName(const char* name, int n, char* out);
