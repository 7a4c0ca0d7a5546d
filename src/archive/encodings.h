// Text encodings of the archive side: the two ways a file block carries a
// Unicode name (UTF-8, or encoded against the OEM name), and the byte layout
// of UTF-16 text in sub-block data.
#pragma once

#include "common/types.h"

// Decodes zero-terminated UTF-8 into at most capacity - 1 units plus a
// terminator; stops at the first invalid sequence, at a code above 0x10FFFF,
// or when the next character no longer fits. Returns the units written.
int utf8ToWide(const uint8_t* text, WideChar* out, int capacity);

// Decodes the encoded Unicode part of a name field. `field` is the whole name
// field as read (`fieldLength` bytes); the encoded bytes start at
// `encodedStart`, right after the zero byte that ends the OEM name. Nothing
// outside the field is read: a run that reaches past the field ends the
// name there. At most capacity - 1 units plus a terminator are written;
// returns the units written.
int decodeEncodedName(const uint8_t* field, int fieldLength, int encodedStart, WideChar* out,
                      int capacity);

// UTF-16 <-> little-endian bytes, up to and including the first zero unit or
// `count` units.
void wideToBytes(const WideChar* text, uint8_t* out, int count);
void bytesToWide(const uint8_t* bytes, WideChar* out, int count);

// ANSI code page <-> UTF-16 through the system; false when the result does
// not fit.
bool ansiToWide(const char* text, WideChar* out, int capacity);
bool wideToAnsi(const WideChar* text, char* out, int capacity);
