// Deletion of a folder with everything in it through the shell, silently and
// without the recycle bin.
#pragma once

// False when the path is too long or the shell reports a failure.
bool shellDeleteTree(const char* path);
