// Stepping through 8-bit names one character at a time. In a multibyte ANSI
// code page the second byte of a character can look like a separator or a
// dot, so name scans must step over whole characters.
#pragma once

#include "common/types.h"

// The character after the one at `text`: two bytes on for a lead byte, one
// otherwise. A lead byte just before the terminator steps only one byte, so
// a scan never runs past the end.
const char* nextNameChar(const char* text);
inline char* nextNameChar(char* text) { return const_cast<char*>(nextNameChar(static_cast<const char*>(text))); }
