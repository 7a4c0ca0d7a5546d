// What a Shortcut line asks for, worked out without the shell: the kind of
// special folder, the program and its arguments, and where the link file
// goes. The fields come from the script (kScriptLineCapacity characters).
#pragma once

#include "frontend/script_host.h"

enum ShortcutFolder {
  kShortcutDesktop,
  kShortcutPrograms,   // "P"
  kShortcutStartMenu,  // "S"
  kShortcutStartup,    // "T"
};

// By the first character of the field, without regard to case; anything
// else, an empty field included, is the desktop.
ShortcutFolder shortcutFolderOf(const char* kindField);

// Splits the source field into the file the link points to and its
// arguments (both kScriptLineCapacity characters). A quoted source ends at
// its closing quote and the text after it is the arguments. An unquoted
// source that names no existing file is cut at the last space or "/" before
// which it does: after a space the arguments skip the spaces that follow,
// after a "/" they keep it.
void splitShortcutSource(const char* field, ScriptHost& host, char* source, char* arguments);

// The special folder with a final backslash, and the subfolder field with
// one when it is not empty; an empty special folder (none could be found)
// gives an empty text. `out` holds kPathCapacity characters; false when the
// result does not fit.
bool shortcutLinkFolder(const char* specialFolder, const char* subfolder, char* out);
// The link folder, the name part of the name field (or of the source field
// as written when the name field is empty), and ".lnk" unless the name ends
// in it already. False when the result does not fit in kPathCapacity.
bool shortcutLinkFile(const char* linkFolder, const char* nameField, const char* sourceField, char* out);
