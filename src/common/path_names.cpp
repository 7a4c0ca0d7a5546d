#include "common/path_names.h"

#include "common/ansi_text.h"
#include "common/strings.h"
#include "os/os.h"

namespace {

// One character on: whole multibyte characters of the ANSI code page in 8-bit
// text (their second byte can look like a separator or a dot), one unit in
// 16-bit text.
inline const char* step(const char* text) { return nextChar(dbcsTable(), text); }
inline char* step(char* text) { return const_cast<char*>(nextChar(dbcsTable(), text)); }
inline const WideChar* step(const WideChar* text) { return text + 1; }
inline WideChar* step(WideChar* text) { return text + 1; }

// The characters no file name may hold, besides controls and misplaced
// colons.
bool isReserved(uint32_t character) {
  return character == '?' || character == '*' || character == '<' || character == '>' || character == '|' ||
         character == '"';
}

template <typename Char>
const Char* findUnit(const Char* text, Char unit) {
  for (; *text != 0; text = step(text))
    if (*text == unit) return text;
  return nullptr;
}

// Copies at most kPathCapacity - 1 characters and terminates. Works forward,
// so `out` may lie before `text` in the same buffer.
template <typename Char>
void copyPath(Char* out, const Char* text, int length) {
  if (length > kPathCapacity - 1) length = kPathCapacity - 1;
  for (int i = 0; i < length; i++) out[i] = text[i];
  out[length] = 0;
}

template <typename Char>
int unitLength(const Char* text) {
  int length = 0;
  while (text[length] != 0) length++;
  return length;
}

template <typename Char>
const Char* safePathOf(const Char* path, Char* out) {
  // Everything up to the last folder-up component anywhere in the path goes.
  // Byte by byte: the dots and separators matched here are ASCII and cannot
  // be second bytes of a character worth keeping apart.
  const Char* start = path;
  for (const Char* p = path; *p != 0; p++) {
    if (isSeparator(p[0]) && p[1] == '.' && p[2] == '.' && isSeparator(p[3])) start = p + 4;
  }
  while (*start != 0) {
    const Char* s = start;
    if (s[0] != 0 && s[1] == ':') s += 2;
    if (s[0] == '\\' && s[1] == '\\') {
      // A network prefix \\server\share\ is dropped only when it is complete.
      const Char* share = findUnit(s + 2, static_cast<Char>('\\'));
      if (share != nullptr) {
        const Char* end = findUnit(share + 1, static_cast<Char>('\\'));
        if (end != nullptr) s = end + 1;
      }
    }
    // A leading run of separators and dots goes up to its last separator:
    // ".\" and "..\" and "\" go, ".profile" stays.
    for (const Char* t = s; isSeparator(*t) || *t == '.'; t++) {
      if (isSeparator(*t)) s = t + 1;
    }
    if (s == start) break;
    start = s;
  }
  if (start[0] == '.' && start[1] == '.' && start[2] == 0) start += 2;
  if (out != nullptr) copyPath(out, start, unitLength(start));
  return start;
}

template <typename Char>
bool isUsableNameOf(const Char* name) {
  if (name[0] == 0) return false;
  int index = 0;
  for (const Char* p = name; *p != 0; p = step(p), index++) {
    const uint32_t character = static_cast<uint32_t>(*p) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
    if (character < 0x20 || isReserved(character)) return false;
    if (character == ':' && index >= 2) return false;
  }
  return true;
}

template <typename Char>
void makeUsableOf(Char* name) {
  int index = 0;
  for (Char* p = name; *p != 0; p = step(p), index++) {
    const uint32_t character = static_cast<uint32_t>(*p) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
    if (character < 0x20 || isReserved(character) || (character == ':' && index >= 2)) *p = '_';
  }
}

template <typename Char>
bool isPlainAsciiOf(const Char* name) {
  for (; *name != 0; name++) {
    const uint32_t character = static_cast<uint32_t>(*name) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
    if (character < 0x20 || character > 0x7F) return false;
  }
  return true;
}

// "*" and "?" over the whole name; ASCII letters compare without case.
int foldCase(int character) { return character >= 'a' && character <= 'z' ? character - 32 : character; }

bool wildcardMatch(const char* mask, const char* name) {
  const char* starMask = nullptr;
  const char* starName = nullptr;
  while (*name != 0) {
    if (*mask == '*') {
      starMask = ++mask;
      starName = name;
    } else if (*mask != 0 && (*mask == '?' || foldCase(static_cast<uint8_t>(*mask)) ==
                                                  foldCase(static_cast<uint8_t>(*name)))) {
      mask++;
      name++;
    } else if (starMask != nullptr) {
      mask = starMask;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*mask == '*') mask++;
  return *mask == 0;
}

}  // namespace

const char* nameOf(const char* path) {
  const char* name = path;
  if (path[0] != 0 && step(path) == path + 1 && path[1] == ':') name = path + 2;
  for (const char* p = path; *p != 0; p = step(p))
    if (isSeparator(*p)) name = p + 1;
  return name;
}

const WideChar* nameOfW(const WideChar* path) {
  const WideChar* name = path;
  if (path[0] != 0 && path[1] == ':') name = path + 2;
  for (const WideChar* p = path; *p != 0; p++)
    if (isSeparator(*p)) name = p + 1;
  return name;
}

const char* lastCharOf(const char* path) {
  const char* last = path;
  for (const char* p = path; *p != 0; p = step(p)) last = p;
  return last;
}

void folderOf(const char* path, char* out) {
  int length = 0;
  for (const char* p = path; *p != 0; p = step(p))
    if (isSeparator(*p)) length = static_cast<int>(p - path) + 1;
  copyPath(out, path, length);
}

void folderOfW(const WideChar* path, WideChar* out) {
  int length = 0;
  for (const WideChar* p = path; *p != 0; p++)
    if (isSeparator(*p)) length = static_cast<int>(p - path) + 1;
  copyPath(out, path, length);
}

void cutName(char* path) {
  char* separator = nullptr;
  for (char* p = path; *p != 0; p = step(p))
    if (isSeparator(*p)) separator = p;
  if (separator == nullptr) {
    path[0] = 0;
    return;
  }
  // "C:\" is a folder of its own and keeps its backslash.
  if (separator == path + 2 && *separator == '\\' && path[1] == ':') separator++;
  *separator = 0;
}

const char* extensionOf(const char* path) {
  const char* dot = nullptr;
  for (const char* p = nameOf(path); *p != 0; p = step(p))
    if (*p == '.') dot = p;
  return dot;
}

bool hasExtension(const char* path, const char* text) {
  const char* dot = extensionOf(path);
  return dot != nullptr && compareNoCase(dot + 1, text) == 0;
}

bool hasWildcards(const char* name, const WideChar* nameW) {
  if (nameW != nullptr && nameW[0] != 0) {
    for (; *nameW != 0; nameW++)
      if (*nameW == '*' || *nameW == '?') return true;
    return false;
  }
  if (name == nullptr) return false;
  for (; *name != 0; name = step(name))
    if (*name == '*' || *name == '?') return true;
  return false;
}

bool hasDriveLetter(const char* path) {
  const char letter = upperChar(path[0]);
  return letter >= 'A' && letter <= 'Z' && path[1] == ':';
}

void pathRoot(const char* path, char* out) {
  out[0] = 0;
  if (hasDriveLetter(path)) {
    out[0] = path[0];
    out[1] = ':';
    out[2] = '\\';
    out[3] = 0;
  } else if (path[0] == '\\' && path[1] == '\\') {
    const char* share = findUnit(path + 2, '\\');
    if (share == nullptr) return;
    const char* end = findUnit(share + 1, '\\');
    copyPath(out, path, end != nullptr ? static_cast<int>(end - path) + 1 : textLength(path));
  }
}

void slashesToBackslashes(char* path, char* out, int size) {
  char* text = path;
  if (out != nullptr && out != path) {
    if (textLength(path) >= size) {
      if (size > 0) out[0] = 0;
      return;
    }
    copyText(out, path);
    text = out;
  }
  for (char* p = text; *p != 0; p = step(p))
    if (*p == '/') *p = '\\';
}

const char* safePath(const char* path, char* out) { return safePathOf(path, out); }
const WideChar* safePathW(const WideChar* path, WideChar* out) { return safePathOf(path, out); }

bool isUsableName(const char* name) { return isUsableNameOf(name); }
bool isUsableName(const WideChar* name) { return isUsableNameOf(name); }
void makeUsable(char* name) { makeUsableOf(name); }
void makeUsable(WideChar* name) { makeUsableOf(name); }
bool isPlainAscii(const char* name) { return isPlainAsciiOf(name); }
bool isPlainAscii(const WideChar* name) { return isPlainAsciiOf(name); }

void toAnsi(const char* source, char* destination) { os::oemToAnsi(source, destination, kPathCapacity); }
void toOem(const char* source, char* destination) { os::ansiToOem(source, destination, kPathCapacity); }

bool matchName(const char* mask, const char* name, bool* exact) {
  if (exact != nullptr) *exact = compareNoCase(mask, name) == 0;
  // Names with this prefix belong to the installer itself and are never
  // extracted as files.
  if (compareNoCaseN(nameOf(name), "__vok_", 6) == 0) return false;
  if (mask[0] == '*' && mask[1] == 0) return true;
  return compareNoCase(mask, name) == 0 || wildcardMatch(mask, name);
}
