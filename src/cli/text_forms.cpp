/*
 * Turns archive names and texts into what the tool prints. UTF-16 becomes UTF-8 here in code, ANSI
 * and OEM text go through the os layer, and text is escaped for JSON and for the terminal.
 * displayName picks the source text and the other routines finish it; terminalText and
 * isPlainTerminalText must agree on what may pass unchanged.
 */
#include "cli/text_forms.h"

#include <cstdio>
#include <vector>

#include "os/os.h"

std::string utf8FromWide(const WideChar* text) {
  std::string out;
  for (size_t i = 0; text[i] != 0; i++) {
    uint32_t code = text[i];
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80. A high surrogate at the end meets
    // the terminator, which fails the low-surrogate test, so it becomes U+FFFD.
    if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      i++;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string utf8FromAnsi(const std::string& text) {
  std::vector<WideChar> wide(text.size() * 2 + 2);
  // When the conversion fails, the bytes come back unchanged rather than being lost.
  if (!os::ansiToWide(text.c_str(), wide.data(), static_cast<int>(wide.size()))) return text;
  return utf8FromWide(wide.data());
}

std::string displayName(const char* oemName, const WideChar* wideName, bool utf8) {
  if (wideName != nullptr && wideName[0] != 0) {
    if (utf8) return utf8FromWide(wideName);
    std::vector<char> ansi(kPathCapacity * 4);
    // When the UTF-16 name cannot be converted to ANSI, this falls through to the OEM name below.
    if (os::wideToAnsi(wideName, ansi.data(), static_cast<int>(ansi.size()))) return ansi.data();
  }
  std::vector<char> ansi(kPathCapacity * 4);
  os::oemToAnsi(oemName, ansi.data(), static_cast<int>(ansi.size()));
  return utf8 ? utf8FromAnsi(ansi.data()) : std::string(ansi.data());
}

std::string jsonString(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

bool isPlainTerminalText(const char* text, size_t length) {
  for (size_t i = 0; i < length; i++) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // Every 0xC2 byte is rejected without looking at the byte after it. A name holding U+00A9 (C2
    // A9) therefore also goes through terminalText's copy, which gives it back unchanged.
    if (c < 0x20 || c == 0x7F || c == 0xC2) return false;
  }
  return true;
}

std::string terminalText(const std::string& text, bool multiLine) {
  std::string shown;
  shown.reserve(text.size());
  char escaped[8];
  for (size_t i = 0; i < text.size(); i++) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const uint8_t next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
    if (multiLine && (c == '\n' || c == '\t')) {
      shown += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
      shown += escaped;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", next);
      shown += escaped;
      i++;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}
