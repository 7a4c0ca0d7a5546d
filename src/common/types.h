// Fixed-width integer types and the 16-bit character type used for UTF-16 text.
#pragma once

#include <stddef.h>
#include <stdint.h>

// UTF-16 code unit. wchar_t is 16-bit on Windows but 32-bit on Linux, so the
// core uses its own type; the Win32 layer casts it to wchar_t.
typedef uint16_t WideChar;

// Size of every path and name buffer, in characters of either form.
const int kPathCapacity = 1024;
// A password in bytes, terminator included: at most 127 characters count.
const int kPasswordCapacity = 128;

#define VOK_COUNT_OF(array) (sizeof(array) / sizeof((array)[0]))
