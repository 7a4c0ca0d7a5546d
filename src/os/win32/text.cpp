#include <windows.h>

#include "os/os.h"

namespace os {

int formatTextV(char* buffer, const char* format, va_list arguments) {
  return wvsprintfA(buffer, format, arguments);
}

int compareNoCase(const char* a, int lengthA, const char* b, int lengthB) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, lengthA, b, lengthB) - 2;
}

char upperOemChar(char character) {
  char converted = character;
  OemToCharBuffA(&converted, &converted, 1);
  converted = static_cast<char>(reinterpret_cast<UINT_PTR>(
      CharUpperA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<uint8_t>(converted))))));
  CharToOemBuffA(&converted, &converted, 1);
  return converted;
}

bool isAnsiLeadByte(uint8_t byte) { return IsDBCSLeadByte(byte) != 0; }

bool ansiIsMultiByte() {
  CPINFO info;
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

bool ansiToWide(const char* text, WideChar* out, int capacity) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(out), capacity) != 0;
}

bool wideToAnsi(const WideChar* text, char* out, int capacity) {
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), -1, out, capacity, nullptr,
                             nullptr) != 0;
}

namespace {

// A program whose manifest makes UTF-8 its ANSI code page (the command-line
// tool) gets UTF-8 as its OEM code page too; archived names still use the
// system's OEM code page, and a UTF-8 name is longer than its OEM bytes.
bool ansiIsUtf8() { return GetACP() == CP_UTF8; }

// Looked up once: every archived name goes through it.
UINT oemCodePageFound = 0;

UINT systemOemCodePage() {
  if (oemCodePageFound != 0) return oemCodePageFound;
  DWORD codePage = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(WCHAR)) == 0 ||
      codePage == 0 || codePage == CP_UTF8)
    codePage = 437;
  oemCodePageFound = codePage;
  return codePage;
}

// Converts through UTF-16 into a buffer of its own, so `out` may be `text`.
void convertThroughWide(UINT from, UINT to, const char* text, char* out, int capacity) {
  if (capacity <= 0) return;
  WCHAR wide[kPathCapacity * 2];
  char converted[kPathCapacity * 4];
  int units = MultiByteToWideChar(from, 0, text, -1, wide, sizeof(wide) / sizeof(wide[0]));
  if (units == 0) wide[0] = 0;
  wide[sizeof(wide) / sizeof(wide[0]) - 1] = 0;
  int length = WideCharToMultiByte(to, 0, wide, -1, converted, sizeof(converted), nullptr, nullptr);
  if (length == 0) converted[0] = 0;
  length = 0;
  while (converted[length] != 0 && length < capacity - 1 && length < static_cast<int>(sizeof(converted)) - 1)
    length++;
  // Never end inside a UTF-8 sequence.
  if (to == CP_UTF8 && converted[length] != 0)
    while (length > 0 && (static_cast<uint8_t>(converted[length]) & 0xC0) == 0x80) length--;
  for (int i = 0; i < length; i++) out[i] = converted[i];
  out[length] = 0;
}

}  // namespace

void oemToAnsi(const char* text, char* out, int capacity) {
  if (ansiIsUtf8()) {
    convertThroughWide(systemOemCodePage(), CP_UTF8, text, out, capacity);
    return;
  }
  int length = 0;
  while (text[length] != 0 && length < capacity - 1) length++;
  // The conversion is one byte for one byte, so it may work in place.
  OemToCharBuffA(text, out, static_cast<DWORD>(length));
  out[length] = 0;
}

void ansiToOem(const char* text, char* out, int capacity) {
  if (ansiIsUtf8()) {
    convertThroughWide(CP_UTF8, systemOemCodePage(), text, out, capacity);
    return;
  }
  int length = 0;
  while (text[length] != 0 && length < capacity - 1) length++;
  CharToOemBuffA(text, out, static_cast<DWORD>(length));
  out[length] = 0;
}

}  // namespace os
