/*
 * Works out a Shortcut line as plain text: the folder kind from one letter, the program split from
 * its arguments by asking the host which prefixes exist, and the link folder and file joined
 * within kPathCapacity. Each joining step reports failure instead of cutting the text short.
 */
#include "frontend/shortcut_fields.h"

#include "common/ansi_text.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "common/types.h"

namespace {

const char kLinkExtension[] = ".lnk";

bool endsWithLink(const char* name) {
  const int length = textLength(name);
  return length >= 4 && compareNoCase(name + length - 4, kLinkExtension) == 0;
}

// Appends `text` when it fits into kPathCapacity with `out`; false otherwise.
bool appendFitting(char* out, const char* text) {
  // The >= keeps one byte free for the terminator, so out never grows past kPathCapacity - 1
  // characters.
  if (textLength(out) + textLength(text) >= kPathCapacity) return false;
  appendText(out, text);
  return true;
}

}  // namespace

ShortcutFolder shortcutFolderOf(const char* kindField) {
  // Only the first character is read, so "Programs", "p" and "Px" all pick the programs folder,
  // and an empty field's NUL falls to the desktop.
  switch (kindField[0]) {
    case 'P':
    case 'p':
      return kShortcutPrograms;
    case 'S':
    case 's':
      return kShortcutStartMenu;
    case 'T':
    case 't':
      return kShortcutStartup;
    default:
      return kShortcutDesktop;
  }
}

void splitShortcutSource(const char* field, ScriptHost& host, char* source, char* arguments) {
  arguments[0] = 0;
  const DbcsTable& table = dbcsTable();
  if (field[0] == '"') {
    copyText(source, field + 1);
    // Without a closing quote the whole rest is the source and the arguments stay empty.
    char* close = const_cast<char*>(findChar(table, source, '"'));
    if (close != nullptr) {
      copyText(arguments, close + 1);
      *close = 0;
    }
    return;
  }
  copyText(source, field);
  // A source that already names an existing file is taken whole, spaces included, with no
  // arguments.
  if (host.pathExists(source)) return;

  // Try every split point; the last one before which an existing file is
  // named wins.
  int splitAt = -1;
  for (const char* p = source; *p != 0; p = nextChar(table, p)) {
    if (*p != ' ' && *p != '/') continue;
    const int at = static_cast<int>(p - source);
    char* cut = source + at;
    const char saved = *cut;
    *cut = 0;
    const bool exists = host.pathExists(source);
    *cut = saved;
    if (!exists) continue;
    // A later existing prefix overwrites splitAt and the arguments; with "C:\Tools\app.exe -v x"
    // where only C:\Tools\app.exe exists, the source becomes that and the arguments "-v x".
    splitAt = at;
    const char* rest = p;
    while (*rest == ' ') rest++;
    copyText(arguments, rest);
  }
  if (splitAt >= 0) source[splitAt] = 0;
}

bool shortcutLinkFolder(const char* specialFolder, const char* subfolder, char* out) {
  out[0] = 0;
  // An empty special folder gives true with an empty text, so the caller tells "no folder" apart
  // from "too long" by the result.
  if (specialFolder[0] == 0) return true;
  if (!appendFitting(out, specialFolder)) return false;
  if (*lastCharOf(out) != '\\' && !appendFitting(out, "\\")) return false;
  if (subfolder[0] == 0) return true;
  if (!appendFitting(out, subfolder)) return false;
  if (*lastCharOf(out) != '\\' && !appendFitting(out, "\\")) return false;
  return true;
}

bool shortcutLinkFile(const char* linkFolder, const char* nameField, const char* sourceField, char* out) {
  out[0] = 0;
  const char* name = nameOf(nameField[0] != 0 ? nameField : sourceField);
  if (!appendFitting(out, linkFolder) || !appendFitting(out, name)) return false;
  return endsWithLink(name) || appendFitting(out, kLinkExtension);
}
