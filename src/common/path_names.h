// Name and path operations that never touch the disk: splitting a path into
// folder, name and extension, making an archived path safe to create under
// the destination, and testing and repairing names the file system cannot
// take. 8-bit texts are in the ANSI code page and are walked character by
// character; every output buffer holds kPathCapacity characters.
#pragma once

#include "common/types.h"

inline bool isSeparator(int character) { return character == '\\' || character == '/'; }
inline bool isDriveSeparator(int character) { return character == ':'; }

// The last component: the text after the last separator; without one, the
// text after a leading drive ("C:"), else the whole text.
const char* nameOf(const char* path);
inline char* nameOf(char* path) { return const_cast<char*>(nameOf(static_cast<const char*>(path))); }
// The same for 16-bit text; any first character before a colon is a drive.
const WideChar* nameOfW(const WideChar* path);
inline WideChar* nameOfW(WideChar* path) {
  return const_cast<WideChar*>(nameOfW(static_cast<const WideChar*>(path)));
}
// The last character of the text (where it starts), or the text itself when
// it is empty.
const char* lastCharOf(const char* path);
// The path up to and including its last separator; empty without one.
void folderOf(const char* path, char* out);
void folderOfW(const WideChar* path, WideChar* out);
// Removes the last component and the separator before it; a drive root
// ("C:\") keeps its separator, a single component leaves an empty text.
void cutName(char* path);
// The last dot of the last component, or null.
const char* extensionOf(const char* path);
inline char* extensionOf(char* path) { return const_cast<char*>(extensionOf(static_cast<const char*>(path))); }
// The extension (without its dot) equals `text`, compared without case.
bool hasExtension(const char* path, const char* text);
// "*" or "?" in nameW when it is given and not empty, else in name.
bool hasWildcards(const char* name, const WideChar* nameW);
// A letter A to Z (either case) followed by a colon.
bool hasDriveLetter(const char* path);
// "C:\" for a drive path (the letter as written), "\\server\share\" for a
// network path (the whole text when the share ends it, nothing when there is
// no share), otherwise empty.
void pathRoot(const char* path, char* out);
// Copies `path` into `out` (when given and different) and turns every "/"
// into "\" in the copy, or in `path` itself when `out` is null. A path that
// does not fit in `size` characters leaves `out` empty and changes nothing.
void slashesToBackslashes(char* path, char* out, int size);

// The part of an archived path that may be created under the destination:
// everything up to the last "\..\" goes, then drives, network prefixes and
// leading separators and dots; a remaining ".." becomes empty. Returns where
// that part starts in `path`, and copies it into `out` when given.
const char* safePath(const char* path, char* out);
const WideChar* safePathW(const WideChar* path, WideChar* out);

// False for an empty name, a character below 0x20, one of ? * < > | ", or a
// colon from the third character on.
bool isUsableName(const char* name);
bool isUsableName(const WideChar* name);
// Turns each character that isUsableName refuses into "_", in place.
void makeUsable(char* name);
void makeUsable(WideChar* name);
// Every character is printable ASCII (0x20 to 0x7F).
bool isPlainAscii(const char* name);
bool isPlainAscii(const WideChar* name);

// Names stored in archive headers are in the OEM code page; these convert
// between it and the ANSI code page. `destination` holds kPathCapacity
// characters and may be `source` itself.
void toAnsi(const char* source, char* destination);
void toOem(const char* source, char* destination);

// The extraction's file-mask test. Names whose last component begins with
// "__vok_" (without regard to case) never match; otherwise "*" matches every
// name, and other masks match with "*" and "?" over the whole path, without
// regard to case. `exact` (when given) tells whether the mask equals the
// whole name.
bool matchName(const char* mask, const char* name, bool* exact);
