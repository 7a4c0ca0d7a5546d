// UTF-8 at the level of one code point, for every place that reads it: the
// archive's Unicode names (lenient, as stored names demand), and the
// packer's comments and program resources (well-formed text only).
#pragma once

#include "common/types.h"

// Reads the sequence at the start of `text`, of which `available` bytes may
// be looked at. Returns its length (1 to 4) and sets `code`, or returns 0
// when the first byte cannot start a sequence or a continuation byte is
// missing. Overlong forms, surrogates and codes past U+10FFFF are returned
// as they come; isShortestScalar tells them apart.
int readUtf8(const uint8_t* text, size_t available, uint32_t& code);

// Whether a sequence of `length` bytes that decoded to `code` is
// well-formed: a Unicode scalar value (no surrogate, at most U+10FFFF) in
// its shortest form.
bool isShortestScalar(uint32_t code, int length);

// Whether all `length` bytes are well-formed UTF-8.
bool isWellFormedUtf8(const uint8_t* text, size_t length);

// Writes `code` (at most U+10FFFF) as one UTF-16 unit or a surrogate pair;
// returns the number of units.
int toUtf16(uint32_t code, WideChar out[2]);

// Decodes well-formed UTF-8 into `out`, which has room for `length` units
// (never fewer bytes than units). Returns the units written, or -1 when the
// text is not well-formed.
int wellFormedUtf8ToUtf16(const uint8_t* text, size_t length, WideChar* out);
