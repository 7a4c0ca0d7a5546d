/*
 * Converts script text between plain text and HTML and builds the browser page. plainToHtml,
 * wideToUtf8 and the page assembly append through TextOutput, which keeps a terminator, stops at
 * capacity - 1 characters and remembers that something was dropped, so callers turn an overflow
 * into -1. htmlToPlain writes directly, relying on its output never outgrowing its input.
 */
#include "frontend/html_text.h"

#include "common/memory.h"
#include "common/strings.h"
#include "os/os.h"

namespace {

const char kPlainStyle[] = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
const char kPageStart[] = "<html>";
const char kPageEnd[] = "</html>";
const char kUtf8Head[] = "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";
const char kCharsetValue[] = "charset=utf-8";
// An entity ends with a ";" at most this many characters after the "&".
const int kEntityReach = 19;
// The ">" of a closing tag stands at most this many characters after "<".
const int kClosingTagReach = 19;

// Appends to a bounded output; drops what does not fit.
class TextOutput {
 public:
  // A zero capacity writes nothing, not even the terminator; the first put then marks the output
  // full.
  TextOutput(char* out, int capacity) : out_(out), capacity_(capacity), length_(0), full_(false) {
    if (capacity_ > 0) out_[0] = 0;
  }
  void put(char character) {
    // One byte stays for the terminator, so a capacity of 4 holds at most 3 characters.
    if (length_ + 1 >= capacity_) {
      full_ = true;
      return;
    }
    out_[length_++] = character;
    out_[length_] = 0;
  }
  void put(const char* text) {
    for (; *text != 0; text++) put(*text);
  }
  int length() const { return length_; }
  bool full() const { return full_; }

 private:
  char* out_;
  int capacity_;
  int length_;
  bool full_;
};

bool startsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != 0; text++, prefix++) {
    char a = *text;
    char b = *prefix;
    // Only ASCII letters fold; other bytes must match exactly. A text shorter than the prefix
    // fails at its zero byte, since the prefix character there is not zero.
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The first occurrence of `part` in `text`, compared without regard to case,
// or null.
const char* findNoCase(const char* text, const char* part) {
  for (; *text != 0; text++)
    if (startsWithNoCase(text, part)) return text;
  return nullptr;
}

// `character` within the `reach` characters after `text`, not past the end.
bool occursWithin(const char* text, char character, int reach) {
  // Counting starts at 1, so the character at text itself is never matched; the zero byte ends the
  // scan early.
  for (int i = 1; i <= reach && text[i] != 0; i++)
    if (text[i] == character) return true;
  return false;
}

// Where the text after the tag at `tag` starts, or the end of the text.
const char* skipTag(const char* tag) {
  if (startsWithNoCase(tag, "<style>")) {
    // A style element goes with its contents; 8 is the length of "</style>". Without a closing
    // tag, the rest of the text goes.
    const char* end = findNoCase(tag, "</style>");
    return end != nullptr ? end + 8 : tag + textLength(tag);
  }
  const char* close = findText(tag, '>');
  return close != nullptr ? close + 1 : tag + textLength(tag);
}

}  // namespace

bool isHtmlText(const char* text) {
  for (const char* p = text; *p != 0; p++)
    if (p[0] == '<' && p[1] == '/' && occursWithin(p, '>', kClosingTagReach)) return true;
  return false;
}

int plainToHtml(const char* text, char* out, int capacity) {
  if (capacity <= 0) return -1;
  TextOutput output(out, capacity);
  output.put(kPlainStyle);
  for (const char* p = text; *p != 0;) {
    if (p[0] == '\r' && p[1] == '\n') {
      int pairs = 0;
      // Example: "a\r\n\r\n\r\nb" has three pairs and becomes "a<br><br>b"; a lone pair stays
      // "\r\n".
      while (p[0] == '\r' && p[1] == '\n') {
        pairs++;
        p += 2;
      }
      if (pairs == 1) output.put("\r\n");
      for (int i = 1; i < pairs; i++) output.put("<br>");
      continue;
    }
    // The test reads the input, so three spaces give " &nbsp;&nbsp;": the first space of a run
    // stays a space.
    if (p[0] == ' ' && p > text && p[-1] == ' ') output.put("&nbsp;");
    else output.put(*p);
    p++;
  }
  return output.full() ? -1 : output.length();
}

int htmlToPlain(const char* text, char* out) {
  int length = 0;
  const char* p = text;
  while (*p != 0) {
    if (*p == '<') {
      // "</p>" writes four characters for the four it reads, and "<br>" writes two for four, so
      // the write position never passes the read position and out may be text.
      if (startsWithNoCase(p, "</p>")) {
        copyMemory(out + length, "\r\n\r\n", 4);
        length += 4;
        p += 4;
      } else if (startsWithNoCase(p, "<br>")) {
        out[length++] = '\r';
        out[length++] = '\n';
        p += 4;
      } else {
        p = skipTag(p);
      }
      continue;
    }
    // An '&' with no ';' within 19 characters stays as a literal character.
    if (*p == '&' && occursWithin(p, ';', kEntityReach)) {
      p = findText(p, ';') + 1;
      continue;
    }
    char character = *p++;
    if (character == '\r' || character == '\n') character = ' ';
    // Collapsing looks at what was written, so a line break after a space adds nothing, while a
    // space after the line feed of "<br>" is kept.
    if (character == ' ' && length > 0 && out[length - 1] == ' ') continue;
    out[length++] = character;
  }
  out[length] = 0;
  return length;
}

int htmlBufferCapacity(int textLength) {
  // The limit keeps textLength * 6 + 256 within int; 6 is the length of "&nbsp;", the longest
  // thing plainToHtml makes of one character.
  if (textLength < 0 || textLength > (0x7FFFFFFF - 256) / 6) return -1;
  return textLength * 6 + 256;
}

int wideToUtf8(const WideChar* text, char* out, int capacity) {
  TextOutput output(out, capacity);
  for (const WideChar* p = text; *p != 0; p++) {
    uint32_t code = *p;
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x1F600. For
    // a high surrogate at the end, p[1] is the terminator, so no read passes the end.
    if (code >= 0xD800 && code <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
      p++;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      output.put(static_cast<char>(code));
    } else if (code < 0x800) {
      // Example: U+00E9 gives 0xC3 0xA9.
      output.put(static_cast<char>(0xC0 | (code >> 6)));
      output.put(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      output.put(static_cast<char>(0xE0 | (code >> 12)));
      output.put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      output.put(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      output.put(static_cast<char>(0xF0 | (code >> 18)));
      output.put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      output.put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      output.put(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return output.full() ? -1 : output.length();
}

int buildHtmlPage(const char* text, bool utf8, char* out, int capacity) {
  if (capacity <= 0) return -1;
  // page has the caller's capacity, so what fits there also bounds what plainToHtml and the copy
  // back may write.
  char* page = static_cast<char*>(allocate(capacity));
  if (page == nullptr) return -1;
  TextOutput assembled(page, capacity);
  assembled.put(kPageStart);
  if (utf8) assembled.put(kUtf8Head);
  const char* body = text;
  while (*body == ' ') body++;
  if (startsWithNoCase(body, kPageStart)) {
    // 6 is the length of "<html>": the page has already opened with its own, and the rest of the
    // text follows unchanged. Spaces before that tag are dropped.
    assembled.put(body + 6);
  } else {
    assembled.put(text);
    assembled.put(kPageEnd);
  }
  int length = assembled.length();
  bool fits = !assembled.full();
  // The test uses the original text. The converted page is copied back into page because the UTF-8
  // step below reads from there.
  if (fits && !isHtmlText(text)) {
    length = plainToHtml(page, out, capacity);
    fits = length >= 0;
    if (fits) copyMemory(page, out, length + 1);
  }
  if (!fits) {
    release(page);
    return -1;
  }

  int result = -1;
  if (utf8) {
    WideChar* wide = static_cast<WideChar*>(allocate(sizeof(WideChar) * (static_cast<size_t>(length) + 1)));
    // capacity above 3 leaves room for the three-byte mark and a terminator after it.
    if (wide != nullptr && capacity > 3 && os::ansiToWide(page, wide, length + 1)) {
      out[0] = static_cast<char>(0xEF);
      out[1] = static_cast<char>(0xBB);
      out[2] = static_cast<char>(0xBF);
      const int converted = wideToUtf8(wide, out + 3, capacity - 3);
      if (converted >= 0) result = converted + 3;
    }
    release(wide);
    if (result < 0) {
      // The page stays in the ANSI code page; a charset the browser does not
      // know makes it use its own default instead of reading it as UTF-8.
      char* charset = const_cast<char*>(findNoCase(page, kCharsetValue));
      // Index 8 is the 'u' after "charset=", so the value becomes "_tf-8".
      if (charset != nullptr) charset[8] = '_';
    }
  }
  if (result < 0) {
    // The ANSI page overwrites any partial UTF-8 output already written to out.
    copyMemory(out, page, length + 1);
    result = length;
  }
  release(page);
  return result;
}

int htmlFallbackText(const char* text, char* out, int capacity) {
  if (capacity <= 0) return -1;
  if (isHtmlText(text)) {
    const int length = textLength(text);
    if (length >= capacity) return -1;
    return htmlToPlain(text, out);
  }
  if (plainToHtml(text, out, capacity) < 0) return -1;
  // Plain text goes through HTML first, so it gets the same line-break and space handling as HTML
  // text; the conversion back runs in place.
  return htmlToPlain(out, out);
}
