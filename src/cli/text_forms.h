// Names and comments as the tool prints them: the archive keeps 8-bit names
// in the OEM code page and optional UTF-16 names.
#pragma once

#include <cstdint>
#include <string>

#include "common/types.h"

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8FromWide(const WideChar* text);
// A file block's name for display: the UTF-16 name when present, else the
// OEM name converted to the ANSI code page; as UTF-8 when `utf8`, else in
// the ANSI code page.
std::string displayName(const char* oemName, const WideChar* wideName, bool utf8);
// An ANSI code page text as UTF-8.
std::string utf8FromAnsi(const std::string& text);
// A JSON string literal, quotes included.
std::string jsonString(const std::string& utf8);
// A name or message for the terminal: control characters (C0, DEL, and C1
// in UTF-8) are shown as \xHH or \u00HH, so that a name from an archive
// cannot move the cursor, rewrite a line or send escape sequences. With
// `multiLine` (a comment), line feeds and tabs stay as they are.
std::string terminalText(const std::string& text, bool multiLine = false);
// True when terminalText (single line) would give back `text` as it is:
// a line per extracted file is then written without the copy.
bool isPlainTerminalText(const char* text, size_t length);
