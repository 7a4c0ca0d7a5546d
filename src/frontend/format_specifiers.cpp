#include "frontend/format_specifiers.h"

#include "common/strings.h"

namespace {

bool isSpecifierModifier(char character) {
  return findText("-+ #0123456789.hlLIw", character) != nullptr;
}

// The next specifier at or after `text`: sets its start and length and
// returns where the scan goes on, or null when there is none.
const char* nextSpecifier(const char* text, const char** start, int* length) {
  const char* p = text;
  while (*p != 0) {
    if (*p != '%') {
      p++;
      continue;
    }
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    const char* end = p + 1;
    while (*end != 0 && isSpecifierModifier(*end)) end++;
    if (*end != 0) end++;  // the type character
    *start = p;
    *length = static_cast<int>(end - p);
    return end;
  }
  return nullptr;
}

}  // namespace

bool sameFormatSpecifiers(const char* a, const char* b) {
  for (;;) {
    const char* startA = nullptr;
    const char* startB = nullptr;
    int lengthA = 0;
    int lengthB = 0;
    a = nextSpecifier(a, &startA, &lengthA);
    b = nextSpecifier(b, &startB, &lengthB);
    if (a == nullptr || b == nullptr) return a == b;
    if (lengthA != lengthB || equalBytes(startA, startB, lengthA) != 0) return false;
  }
}
