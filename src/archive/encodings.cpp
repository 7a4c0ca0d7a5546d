/*
 * Converts names between the archive's text forms. Zero-terminated UTF-8 goes to UTF-16 code point
 * by code point, and an encoded Unicode name is rebuilt from 2-bit operations, some of which copy
 * from the OEM bytes of the same field. UTF-16 text is packed into little-endian bytes and back,
 * and ANSI conversion is left to the os layer. Every decoder bounds its output by capacity and
 * always terminates it when capacity is positive.
 */
#include "archive/encodings.h"

#include "common/strings.h"
#include "common/utf8.h"
#include "os/os.h"

// The length comes from textLength(), so the text must be zero-terminated. Each code point becomes
// one or two units, and a character that does not fit ends the name whole. For example, with
// capacity 3 (room 2), "a" followed by U+1F600 gives "a", since 1 + 2 > 2.
int utf8ToWide(const uint8_t* text, WideChar* out, int capacity) {
  if (capacity <= 0) return 0;
  const int room = capacity - 1;
  const size_t length = static_cast<size_t>(textLength(reinterpret_cast<const char*>(text)));
  int written = 0;
  for (size_t at = 0; at < length;) {
    uint32_t code;
    const int read = readUtf8(text + at, length - at, code);
    // Stored names keep overlong forms and encoded surrogates as they come.
    if (read == 0 || code > 0x10FFFF) break;
    WideChar units[2];
    const int count = toUtf16(code, units);
    if (written + count > room) break;
    for (int i = 0; i < count; i++) out[written++] = units[i];
    at += static_cast<size_t>(read);
  }
  out[written] = 0;
  return written;
}

int decodeEncodedName(const uint8_t* field, int fieldLength, int encodedStart, WideChar* out,
                      int capacity) {
  if (capacity <= 0) return 0;
  if (encodedStart < 0 || encodedStart >= fieldLength) {
    out[0] = 0;
    return 0;
  }
  const uint8_t* encoded = field + encodedStart;
  const int length = fieldLength - encodedStart;
  // The first encoded byte is the high byte that operations 1 and 3 (with bit 7) add to a low
  // byte.
  const WideChar highByte = static_cast<WideChar>(encoded[0] << 8);
  int r = 1;
  int w = 0;
  uint8_t flags = 0;
  int flagBits = 0;
  // Every run is checked against the field: the name ends where its encoding
  // would leave it.
  bool truncated = false;
  while (r < length && w < capacity && !truncated) {
    if (flagBits == 0) {
      flags = encoded[r++];
      flagBits = 8;
    }
    // Each flag byte holds four 2-bit operations, read from the high bits down. Operation 0 is one
    // byte, 1 is a byte plus highByte, 2 is two little-endian bytes, and 3 is a run copied from
    // the OEM bytes at the same position w.
    switch (flags >> 6) {
      case 0:
        if (r >= length) {
          truncated = true;
          break;
        }
        out[w++] = encoded[r++];
        break;
      case 1:
        if (r >= length) {
          truncated = true;
          break;
        }
        out[w++] = static_cast<WideChar>(encoded[r++] + highByte);
        break;
      case 2:
        if (r + 1 >= length) {
          truncated = true;
          break;
        }
        out[w++] = static_cast<WideChar>(encoded[r] + (encoded[r + 1] << 8));
        r += 2;
        break;
      case 3: {
        if (r >= length) {
          truncated = true;
          break;
        }
        const int run = encoded[r++];
        if (run & 0x80) {
          if (r >= length) {
            truncated = true;
            break;
          }
          const uint8_t correction = encoded[r++];
          // A run covers (run & 0x7F) + 2 units. For example, run 0x81 with correction 0x10 and
          // highByte 0x0400 turns field byte 0x41 into 0x0451, three times over; the byte sum
          // wraps at 256 before highByte is added.
          for (int i = 0; i < (run & 0x7F) + 2 && w < capacity; i++) {
            if (w >= fieldLength) {
              truncated = true;
              break;
            }
            out[w] = static_cast<WideChar>(static_cast<uint8_t>(field[w] + correction) + highByte);
            w++;
          }
        } else {
          for (int i = 0; i < run + 2 && w < capacity; i++) {
            if (w >= fieldLength) {
              truncated = true;
              break;
            }
            out[w] = field[w];
            w++;
          }
        }
        break;
      }
    }
    flags = static_cast<uint8_t>(flags << 2);
    flagBits -= 2;
  }
  // When the output reached capacity, its last unit gives way to the terminator, so at most
  // capacity - 1 units remain.
  if (w >= capacity) w = capacity - 1;
  out[w] = 0;
  return w;
}

// The zero unit's two bytes are written too before stopping, so out needs room for 2 * count
// bytes.
void wideToBytes(const WideChar* text, uint8_t* out, int count) {
  for (int i = 0; i < count; i++) {
    out[2 * i] = static_cast<uint8_t>(text[i]);
    out[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    if (text[i] == 0) break;
  }
}

// Reads at most 2 * count bytes and stops after storing the first zero unit.
void bytesToWide(const uint8_t* bytes, WideChar* out, int count) {
  for (int i = 0; i < count; i++) {
    out[i] = static_cast<WideChar>(bytes[2 * i] + 256 * bytes[2 * i + 1]);
    if (out[i] == 0) break;
  }
}

bool ansiToWide(const char* text, WideChar* out, int capacity) { return os::ansiToWide(text, out, capacity); }

bool wideToAnsi(const WideChar* text, char* out, int capacity) { return os::wideToAnsi(text, out, capacity); }
