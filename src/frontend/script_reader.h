// The syntax of the installer script: lines of a keyword, "=" and a value;
// values split into comma-separated fields; blocks of text lines between
// braces.
#pragma once

class ScriptHost;

// Line, value and field buffers; a line holds at most one less character.
const int kScriptLineCapacity = 4096;
// A block's buffer, its terminating NUL included.
const int kTextBlockCapacity = 65536;

// Reads the line at `source`; returns where the next line starts, or null at
// the end of the text. A line ends at a line feed or a carriage return (which
// also takes the character after it, unless it ends the text); a line longer
// than capacity - 1 characters is cut there (`truncated`) and the rest is read
// as the next line. With `value`, the line is split at its first "=" (the
// keyword stays in `line`, `hadEquals` tells whether there was one) and the
// value expanded through `host` (when given); a value whose expansion does
// not fit in `capacity` is kept unexpanded. Without `value` the whole line
// goes to `line`.
const char* readLine(const char* source, char* line, char* value, int capacity, bool* truncated,
                     bool* hadEquals, ScriptHost* host);

// Copies the next comma-separated field of a value into `field` (capacity
// characters, NUL included; longer fields are cut) and returns where the
// field after it starts, or null after the last one. Double quotes group
// text that holds commas when a closing quote follows; two in a row stand for
// one quote, and a field made of just two quotes is empty.
const char* nextField(const char* source, char* field, int capacity);

// Reads the block of text lines that starts at `source`: opening "{" lines
// are skipped while nothing was collected, a line starting with "}" or the
// end of the text ends it, and so does a line that would make it longer than
// the block buffer. Lines lose their trailing spaces and are joined by CR LF
// (a cut line joins its rest without a break). Returns a new text for
// release(), or null when there is no memory.
char* readTextBlock(const char* source);

// In place: "\\" becomes one backslash and "\n" a line feed.
void unescape(char* text);
