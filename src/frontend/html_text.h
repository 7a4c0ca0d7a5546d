// The script's texts as HTML: the page handed to the browser view, and the
// conversions between plain text and HTML for the view and its plain-text
// fallback. All of them keep within the buffers they are given.
#pragma once

#include "common/types.h"

// A text is HTML when it holds "</" with a ">" at most 19 characters after
// the "<".
bool isHtmlText(const char* text);

// Plain text to HTML: a style element first, then the text with every run
// of two or more CR LF pairs turned into one "<br>" less than the pairs, and
// every space that follows a space into "&nbsp;". Returns the length, or -1
// when the result does not fit in capacity - 1 characters.
int plainToHtml(const char* text, char* out, int capacity);

// HTML to plain text: tags go ("</p>" gives two line breaks, "<br>" one,
// a style element goes whole), entities go, line breaks become spaces and
// runs of spaces one. The result is never longer than the text, so `out`
// may be `text`; returns its length.
int htmlToPlain(const char* text, char* out);

// The buffer a page or a fallback text of a text of that length needs:
// 6 times the length plus 256; -1 when that passes the int range.
int htmlBufferCapacity(int textLength);

// The page for the browser: "<html>", with `utf8` a head that declares the
// charset, then the text (after its own "<html>" tag, or followed by
// "</html>"); a text that is not HTML goes through plainToHtml. With `utf8`
// the page is converted from the ANSI code page to UTF-8 behind a byte order
// mark; when that fails it stays ANSI and its charset is made invalid.
// Returns the page's length in bytes, or -1 when it does not fit or memory
// is short.
int buildHtmlPage(const char* text, bool utf8, char* out, int capacity);

// The text as the plain-text fallback shows it: made HTML first if it is
// not, then converted to plain text. Returns the length, or -1 when it does
// not fit or memory is short.
int htmlFallbackText(const char* text, char* out, int capacity);

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD). Returns the length
// written without the NUL, or -1 when it does not fit in capacity - 1.
int wideToUtf8(const WideChar* text, char* out, int capacity);
