// The installer's two walks over the archive in its own file: reading the
// script from the archive comment, and the extraction of an Install run.
// Kept apart from the window code so that the archive's headers and the
// session's stay in separate units.
#pragma once

// Reads the archive comment of `modulePath` into a new NUL-terminated text
// (*text, for release()) and returns its length; 0 and no text when there is
// no comment or it cannot be read (after the reader's own messages). The
// error state is reset first.
int readInstallerScript(const char* modulePath, char** text);

// Extracts every file of the archive in `modulePath` (and of the volumes
// after it) with full paths into the current folder, restoring security
// information. The outcome is in the error state and in the lines the
// front end received.
void extractInstallerArchive(const char* modulePath);
