// Text services of the native build: the "ANSI" code page is UTF-8 and the
// OEM code page is 437, as Linux tools see archived names.
#include <stdio.h>
#include <string.h>

#include "os/os.h"

namespace os {
namespace {

// Maps each byte from 0x80 to 0xFF to its code point at index byte minus 0x80. oemToAnsi reads it
// forward and ansiToOem searches it in reverse.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0
};

// Appends the UTF-8 form of `code` at out[*length] if it fits below capacity.
bool putUtf8(char* out, int* length, int capacity, uint32_t code) {
  char bytes[4];
  int count;
  if (code < 0x80) {
    bytes[0] = static_cast<char>(code);
    count = 1;
  } else if (code < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code >> 6));
    bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    count = 2;
  } else if (code < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    count = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (code >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
    count = 4;
  }
  // Uses ">=" rather than ">" so one byte always stays free for the terminating zero. Example:
  // 0xE9 becomes 0xC3 0xA9, which needs *length + 2 < capacity.
  if (*length + count >= capacity) return false;
  memcpy(out + *length, bytes, count);
  *length += count;
  return true;
}

// Reads one UTF-8 sequence; returns its length, 0 for an invalid one.
int getUtf8(const uint8_t* text, uint32_t* code) {
  // A lead byte announces 0 to 3 continuation bytes, each adding six bits. Example: 0xC3 0xA9
  // gives (0x03 << 6) | 0x29 = 0xE9.
  const uint8_t lead = text[0];
  int extra;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    *code = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    *code = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    *code = lead & 0x07;
    extra = 3;
  } else {
    return 0;
  }
  for (int i = 1; i <= extra; i++) {
    // A terminating zero fails this check, so a sequence cut short by the end of the text returns
    // 0 before reading past it.
    if ((text[i] & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (text[i] & 0x3F);
  }
  return extra + 1;
}

int foldAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

}  // namespace

int formatTextV(char* buffer, const char* format, va_list arguments) {
  // vsnprintf returns the length the full text would have had, so the result is clamped to
  // kPathCapacity - 1, the count actually in the buffer. An encoding error leaves an empty text
  // and returns 0.
  const int length = vsnprintf(buffer, kPathCapacity, format, arguments);
  if (length < 0) {
    buffer[0] = 0;
    return 0;
  }
  return length < kPathCapacity ? length : kPathCapacity - 1;
}

int compareNoCase(const char* a, int lengthA, const char* b, int lengthB) {
  // A negative length means the text runs to its terminating zero.
  if (lengthA < 0) lengthA = static_cast<int>(strlen(a));
  if (lengthB < 0) lengthB = static_cast<int>(strlen(b));
  for (int i = 0;; i++) {
    // When one text ends first, it sorts first. Example: "ab" against "abc" reaches i = 2 and
    // returns 0 - 1 = -1. Equal lengths that reach their end return 0.
    if (i == lengthA || i == lengthB) return (lengthA > i) - (lengthB > i);
    // Only a to z are folded. Other bytes compare as unsigned values, so bytes from 0x80 up sort
    // after ASCII.
    const int left = foldAscii(static_cast<uint8_t>(a[i]));
    const int right = foldAscii(static_cast<uint8_t>(b[i]));
    if (left != right) return left < right ? -1 : 1;
  }
}

// Bytes from 0x80 up come back unchanged.
char upperOemChar(char character) { return static_cast<char>(foldAscii(static_cast<uint8_t>(character))); }

// UTF-8 is stepped through byte by byte: its continuation bytes are never
// separators, dots or other ASCII characters the name code looks for.
bool isAnsiLeadByte(uint8_t) { return false; }
bool ansiIsMultiByte() { return false; }

bool ansiToWide(const char* text, WideChar* out, int capacity) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
  int length = 0;
  while (*in != 0) {
    uint32_t code;
    int used = getUtf8(in, &code);
    // A stray byte is kept as the code point of the same value rather than stopping the
    // conversion, so any text converts.
    if (used == 0) {  // not UTF-8: take the byte as Latin-1
      code = *in;
      used = 1;
    }
    in += used;
    // Code points above 0xFFFF take a surrogate pair. The check keeps room for the pair plus the
    // terminator; on overflow the output ends at its last slot.
    const int units = code > 0xFFFF ? 2 : 1;
    if (length + units >= capacity) {
      if (capacity > 0) out[capacity - 1] = 0;
      return false;
    }
    if (units == 2) {
      // Example: 0x1F600 minus 0x10000 is 0xF600. Its high ten bits give 0xD83D and its low ten
      // bits give 0xDE00.
      out[length++] = static_cast<WideChar>(0xD800 + ((code - 0x10000) >> 10));
      out[length++] = static_cast<WideChar>(0xDC00 + (code & 0x3FF));
    } else {
      out[length++] = static_cast<WideChar>(code);
    }
  }
  if (capacity <= 0) return false;
  out[length] = 0;
  return true;
}

bool wideToAnsi(const WideChar* text, char* out, int capacity) {
  int length = 0;
  for (int i = 0; text[i] != 0; i++) {
    uint32_t code = text[i];
    // Joins a pair only when a low surrogate follows. A lone surrogate is encoded as its own value
    // in three bytes.
    if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    }
    if (!putUtf8(out, &length, capacity, code)) {
      // On overflow the output keeps the characters that fit, terminated, and the call reports
      // failure.
      if (capacity > 0) out[length] = 0;
      return false;
    }
  }
  if (capacity <= 0) return false;
  out[length] = 0;
  return true;
}

void oemToAnsi(const char* text, char* out, int capacity) {
  char converted[4 * kPathCapacity];
  int length = 0;
  // The limit is the smaller of the caller's capacity and the local buffer. A character that does
  // not fit ends the text there rather than being split.
  const int limit = capacity < static_cast<int>(sizeof(converted)) ? capacity : sizeof(converted);
  for (const uint8_t* in = reinterpret_cast<const uint8_t*>(text); *in != 0; in++) {
    // ASCII, nearly every name, is itself; the rest as UTF-8 of CP437.
    if (*in < 0x80 && length + 1 < limit) {
      converted[length++] = static_cast<char>(*in);
      continue;
    }
    const uint32_t code = *in < 0x80 ? *in : kCp437High[*in - 0x80];
    if (!putUtf8(converted, &length, limit, code)) break;
  }
  converted[length] = 0;
  memcpy(out, converted, length + 1);
}

void ansiToOem(const char* text, char* out, int capacity) {
  char converted[kPathCapacity * 4];
  int length = 0;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
  // Each character yields exactly one output byte, so the loop stops one short of either capacity
  // to leave room for the terminator.
  while (*in != 0 && length + 1 < capacity && length + 1 < static_cast<int>(sizeof(converted))) {
    uint32_t code;
    int used = getUtf8(in, &code);
    if (used == 0) {
      code = *in;
      used = 1;
    }
    in += used;
    char oem = '?';
    if (code < 0x80) {
      oem = static_cast<char>(code);
    } else {
      // A code point absent from the table stays "?". The loop scans all 128 entries, so a later
      // match overrides an earlier one.
      for (int i = 0; i < 128; i++)
        if (kCp437High[i] == code) oem = static_cast<char>(0x80 + i);
    }
    converted[length++] = oem;
  }
  converted[length] = 0;
  memcpy(out, converted, length + 1);
}

}  // namespace os
