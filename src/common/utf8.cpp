/*
 * Decodes UTF-8 one sequence at a time and validates or converts whole buffers: readUtf8 checks
 * only the lead and continuation bytes, and isShortestScalar then refuses overlong forms,
 * surrogates and values above 0x10FFFF, so both are applied together.
 */
#include "common/utf8.h"

int readUtf8(const uint8_t* text, size_t available, uint32_t& code) {
  if (available == 0) return 0;
  const uint8_t lead = text[0];
  // Leads 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give lengths 1 to 4; a continuation byte or
  // 0xF8 and above gives 0.
  const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || available < static_cast<size_t>(length)) return 0;
  // The lead byte keeps 7 bits alone, 5, 4 or 3 bits before continuations.
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    // E.g. 0xC3 0xA9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (text[i] & 0x3F);
  }
  return length;
}

bool isShortestScalar(uint32_t code, int length) {
  static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (length < 1 || length > 4) return false;
  // E.g. 0xC0 0x80 decodes to 0 with length 2, below 0x80, so that overlong form is refused.
  return code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

bool isWellFormedUtf8(const uint8_t* text, size_t length) {
  for (size_t at = 0; at < length;) {
    uint32_t code;
    const int read = readUtf8(text + at, length - at, code);
    if (read == 0 || !isShortestScalar(code, read)) return false;
    at += static_cast<size_t>(read);
  }
  return true;
}

int toUtf16(uint32_t code, WideChar out[2]) {
  if (code < 0x10000) {
    out[0] = static_cast<WideChar>(code);
    return 1;
  }
  code -= 0x10000;
  // E.g. 0x1F600 becomes 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  out[0] = static_cast<WideChar>(0xD800 + (code >> 10));
  out[1] = static_cast<WideChar>(0xDC00 + (code & 0x3FF));
  return 2;
}

int wellFormedUtf8ToUtf16(const uint8_t* text, size_t length, WideChar* out) {
  int written = 0;
  for (size_t at = 0; at < length;) {
    uint32_t code;
    const int read = readUtf8(text + at, length - at, code);
    // Units written before a bad sequence stay in out; no terminator is added, and out needs at
    // most one unit per input byte, since two units come only from four bytes.
    if (read == 0 || !isShortestScalar(code, read)) return -1;
    written += toUtf16(code, out + written);
    at += static_cast<size_t>(read);
  }
  return written;
}
