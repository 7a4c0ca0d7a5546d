#include "archive/encodings.h"

#include "os/os.h"

int utf8ToWide(const uint8_t* text, WideChar* out, int capacity) {
  if (capacity <= 0) return 0;
  const int room = capacity - 1;
  int written = 0;
  for (const uint8_t* p = text; *p != 0;) {
    const uint8_t lead = *p;
    uint32_t code;
    int extra;
    if (lead < 0x80) {
      code = lead;
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      extra = 3;
    } else {
      break;
    }
    // A zero byte is not a continuation byte, so this never passes the
    // terminator.
    bool valid = true;
    for (int i = 1; i <= extra; i++) {
      if ((p[i] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (p[i] & 0x3F);
    }
    if (!valid || code > 0x10FFFF) break;
    const int units = code > 0xFFFF ? 2 : 1;
    if (written + units > room) break;
    if (units == 2) {
      out[written++] = static_cast<WideChar>(0xD800 + ((code - 0x10000) >> 10));
      out[written++] = static_cast<WideChar>(0xDC00 + (code & 0x3FF));
    } else {
      out[written++] = static_cast<WideChar>(code);
    }
    p += extra + 1;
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
  if (w >= capacity) w = capacity - 1;
  out[w] = 0;
  return w;
}

void wideToBytes(const WideChar* text, uint8_t* out, int count) {
  for (int i = 0; i < count; i++) {
    out[2 * i] = static_cast<uint8_t>(text[i]);
    out[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    if (text[i] == 0) break;
  }
}

void bytesToWide(const uint8_t* bytes, WideChar* out, int count) {
  for (int i = 0; i < count; i++) {
    out[i] = static_cast<WideChar>(bytes[2 * i] + 256 * bytes[2 * i + 1]);
    if (out[i] == 0) break;
  }
}

bool ansiToWide(const char* text, WideChar* out, int capacity) { return os::ansiToWide(text, out, capacity); }

bool wideToAnsi(const WideChar* text, char* out, int capacity) { return os::wideToAnsi(text, out, capacity); }
