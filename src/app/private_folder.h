// Folders the installer makes for itself in a shared place (the temporary
// folder, which for SYSTEM and elevated runs other users can write to):
// created new, never taken over, and removed without following the links
// or junctions someone may have put inside.
#pragma once

// Creates the folder; false when anything of that name exists or it cannot
// be made. When the process is elevated only the administrators and the
// system may use it (its access list does not inherit the parent's).
bool createPrivateFolder(const char* path);

// Deletes the folder with everything in it. A link or junction inside is
// removed itself; what it points to is never entered. Read-only files are
// deleted too. False when something stayed.
bool deleteTreeWithoutLinks(const char* path);
