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

void oemToAnsi(const char* text, char* out, int capacity) {
  int length = 0;
  while (text[length] != 0 && length < capacity - 1) length++;
  // The conversion is one byte for one byte, so it may work in place.
  OemToCharBuffA(text, out, static_cast<DWORD>(length));
  out[length] = 0;
}

void ansiToOem(const char* text, char* out, int capacity) {
  int length = 0;
  while (text[length] != 0 && length < capacity - 1) length++;
  CharToOemBuffA(text, out, static_cast<DWORD>(length));
  out[length] = 0;
}

}  // namespace os
