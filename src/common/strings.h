// String and character routines for 8-bit and UTF-16 text. Several differ in
// small ways from the usual library routines; each says how.
#pragma once

#include <stdarg.h>

#include "common/types.h"

// 8-bit text.
int textLength(const char* text);
void copyText(char* destination, const char* source);
void appendText(char* destination, const char* source);
// Bounded append: the result, terminator included, never exceeds `capacity`.
void appendTextMax(char* destination, const char* source, int capacity);
// First / last occurrence of a byte; never finds the terminating NUL.
const char* findText(const char* text, char character);
const char* findLastText(const char* text, char character);
// First character of `text` that occurs in `set`, or null.
const char* findAnyText(const char* text, const char* set);
// 0 when equal, -1 for any difference: equality only, never an order.
int equalText(const char* a, const char* b);
int equalBytes(const void* a, const void* b, int n);
// Copies until the NUL has been copied or n characters were copied. Neither
// pads nor terminates when it stops at n.
void copyBounded(char* destination, const char* source, int n);
// Copies at most `capacity` - 1 characters and always terminates: a longer
// source is cut. `capacity` counts the terminator and is at least 1.
void copyTextMax(char* destination, const char* source, int capacity);
void copyTextMax(WideChar* destination, const WideChar* source, int capacity);
// Case-insensitive comparison in the user's locale: negative, 0 or positive.
int compareNoCase(const char* a, const char* b);
int compareNoCaseN(const char* a, const char* b, int n);
// Formats with the platform's formatter into at most 1024 characters
// (terminator included); returns the length.
int formatText(char* buffer, const char* format, ...);
int formatTextV(char* buffer, const char* format, va_list arguments);
// Upper case of an OEM code page character.
char upperChar(char character);
// Leading decimal digits; no sign, no blanks; wraps at 32 bits.
uint32_t parseDecimal(const char* text);
inline bool isDigit(int character) { return character >= '0' && character <= '9'; }
inline const char* emptyIfNone(const char* text) { return text != nullptr ? text : ""; }

// UTF-16 text; every routine stops at the first zero unit.
int wideLength(const WideChar* text);
void wideCopy(WideChar* destination, const WideChar* source);
// Copies at most n units, stopping after a copied terminator; adds no
// terminator when n runs out.
void wideCopyMax(WideChar* destination, const WideChar* source, int n);
void wideAppend(WideChar* destination, const WideChar* source);
const WideChar* wideFind(const WideChar* text, WideChar unit);
