// The filter list of the file browser that looks for the next volume: the
// wanted volume's own name first, so that only it shows, then all files.
#pragma once

// Writes display text and pattern pairs, each NUL-terminated, and a final
// extra NUL: the name part of `volumeName` twice (left out when the name is
// empty), then `allFilesText` and "*". Returns the bytes written including
// the final NUL; 0 (and an empty list) when they do not fit in `capacity`.
int buildVolumeFilter(const char* volumeName, const char* allFilesText, char* out, int capacity);
