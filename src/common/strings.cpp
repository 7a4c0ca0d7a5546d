/*
 * Implements the 8-bit and UTF-16 text routines as plain loops over the units; case-insensitive
 * comparison, formatting and upper-casing go to the os layer instead.
 */
#include "common/strings.h"

#include "os/os.h"

int textLength(const char* text) {
  int length = 0;
  while (text[length] != 0) length++;
  return length;
}

void copyText(char* destination, const char* source) {
  // The test follows the assignment, so the terminator is copied too.
  while ((*destination++ = *source++) != 0) {
  }
}

void appendText(char* destination, const char* source) {
  // Writes from the destination's current terminator with no bound, so the caller's buffer must
  // hold both texts.
  copyText(destination + textLength(destination), source);
}

void appendTextMax(char* destination, const char* source, int capacity) {
  int length = textLength(destination);
  while (length < capacity - 1 && *source != 0) destination[length++] = *source++;
  // With capacity 0, or a destination that already fills it, nothing is written here; e.g.
  // capacity 8, "abc" plus "defgh": the loop adds d to g, stops at length 7 and terminates at
  // index 7, giving "abcdefg".
  if (length < capacity) destination[length] = 0;
}

const char* findText(const char* text, char character) {
  for (; *text != 0; text++)
    if (*text == character) return text;
  return nullptr;
}

const char* findLastText(const char* text, char character) {
  const char* found = nullptr;
  for (; *text != 0; text++)
    if (*text == character) found = text;
  return found;
}

const char* findAnyText(const char* text, const char* set) {
  for (; *text != 0; text++)
    if (findText(set, *text) != nullptr) return text;
  return nullptr;
}

int equalText(const char* a, const char* b) {
  for (;; a++, b++) {
    // Checked before the terminator test, so a text differs from its own extensions: for "ab" and
    // "abc" the NUL meets 'c' and gives -1.
    if (*a != *b) return -1;
    if (*a == 0) return 0;
  }
}

int equalBytes(const void* a, const void* b, int n) {
  const uint8_t* left = static_cast<const uint8_t*>(a);
  const uint8_t* right = static_cast<const uint8_t*>(b);
  for (int i = 0; i < n; i++)
    if (left[i] != right[i]) return -1;
  return 0;
}

void copyBounded(char* destination, const char* source, int n) {
  for (int i = 0; i < n; i++) {
    destination[i] = source[i];
    // Returns right after copying the NUL, so destination bytes past it keep their old values.
    if (source[i] == 0) return;
  }
}

void copyTextMax(char* destination, const char* source, int capacity) {
  copyBounded(destination, source, capacity - 1);
  // copyBounded leaves the text unterminated when it stops at capacity - 1, so the last slot is
  // set here; capacity 4 with "hello" copies "hel" and terminates at index 3.
  destination[capacity - 1] = 0;
}

void copyTextMax(WideChar* destination, const WideChar* source, int capacity) {
  wideCopyMax(destination, source, capacity - 1);
  destination[capacity - 1] = 0;
}

int compareNoCase(const char* a, const char* b) { return os::compareNoCase(a, -1, b, -1); }

int compareNoCaseN(const char* a, const char* b, int n) {
  // The bounded form compares the same number of characters from both texts,
  // never beyond a terminator.
  int lengthA = 0, lengthB = 0;
  while (lengthA < n && a[lengthA] != 0) lengthA++;
  while (lengthB < n && b[lengthB] != 0) lengthB++;
  // For "abc" and "ABCD" with n 3 both lengths are 3; with n 6 they are 3 and 4.
  return os::compareNoCase(a, lengthA, b, lengthB);
}

int formatText(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The length is kept aside so that va_end runs before returning, as each va_start needs.
  const int length = formatTextV(buffer, format, arguments);
  va_end(arguments);
  return length;
}

int formatTextV(char* buffer, const char* format, va_list arguments) {
  return os::formatTextV(buffer, format, arguments);
}

char upperChar(char character) { return os::upperOemChar(character); }

uint32_t parseDecimal(const char* text) {
  uint32_t value = 0;
  // Stops at the first non-digit: "12ab" gives 12, an empty or non-numeric text gives 0, and
  // unsigned arithmetic wraps past 32 bits.
  for (; isDigit(*text); text++) value = value * 10 + static_cast<uint32_t>(*text - '0');
  return value;
}

int wideLength(const WideChar* text) {
  int length = 0;
  while (text[length] != 0) length++;
  return length;
}

void wideCopy(WideChar* destination, const WideChar* source) {
  while ((*destination++ = *source++) != 0) {
  }
}

void wideCopyMax(WideChar* destination, const WideChar* source, int n) {
  for (int i = 0; i < n; i++) {
    destination[i] = source[i];
    if (source[i] == 0) return;
  }
}

void wideAppend(WideChar* destination, const WideChar* source) {
  wideCopy(destination + wideLength(destination), source);
}

const WideChar* wideFind(const WideChar* text, WideChar unit) {
  for (; *text != 0; text++)
    if (*text == unit) return text;
  return nullptr;
}
