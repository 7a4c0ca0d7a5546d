#include "common/device_names.h"

#include "common/path_names.h"

namespace {

int upper(uint32_t unit) { return unit >= 'a' && unit <= 'z' ? static_cast<int>(unit) - 32 : static_cast<int>(unit); }

template <typename Char>
uint32_t unitAt(const Char* text, int index) {
  return static_cast<uint32_t>(text[index]) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
}

template <typename Char>
bool startsWith(const Char* text, const char* upperWord) {
  for (int i = 0; upperWord[i] != 0; i++)
    if (upper(unitAt(text, i)) != upperWord[i]) return false;
  return true;
}

// The port number after COM or LPT: a digit 1 to 9 or a superscript 1, 2
// or 3 (one 16-bit unit, two bytes in UTF-8), and nothing after it.
bool isPortNumber(const char* digit, int length) {
  if (length == 1) return digit[0] >= '1' && digit[0] <= '9';
  const uint32_t lead = static_cast<uint8_t>(digit[0]), next = static_cast<uint8_t>(digit[1]);
  return length == 2 && lead == 0xC2 && (next == 0xB9 || next == 0xB2 || next == 0xB3);
}
bool isPortNumber(const WideChar* digit, int length) {
  return length == 1 && ((digit[0] >= '1' && digit[0] <= '9') || digit[0] == 0xB9 || digit[0] == 0xB2 ||
                         digit[0] == 0xB3);
}

// The component from `begin` up to `end` (exclusive). Windows compares the
// part before the first dot (or a colon), without its trailing spaces.
template <typename Char>
bool isDeviceComponent(const Char* begin, const Char* end) {
  const Char* baseEnd = begin;
  while (baseEnd < end && *baseEnd != '.' && *baseEnd != ':') baseEnd++;
  while (baseEnd > begin && baseEnd[-1] == ' ') baseEnd--;
  const int length = static_cast<int>(baseEnd - begin);
  if (length == 3)
    return startsWith(begin, "CON") || startsWith(begin, "PRN") || startsWith(begin, "AUX") ||
           startsWith(begin, "NUL");
  if (length < 4 || !(startsWith(begin, "COM") || startsWith(begin, "LPT"))) return false;
  return isPortNumber(begin + 3, length - 3);
}

template <typename Char>
int lengthOf(const Char* text) {
  int length = 0;
  while (text[length] != 0) length++;
  return length;
}

// Separators are ASCII and never the second byte of a UTF-8 character, so
// the path is walked unit by unit.
template <typename Char>
bool renameComponents(Char* path) {
  bool renamed = false;
  int length = lengthOf(path);
  for (int start = 0; start < length;) {
    int end = start;
    while (end < length && !isSeparator(path[end])) end++;
    if (isDeviceComponent(path + start, path + end)) {
      renamed = true;
      if (length + 1 < kPathCapacity) {
        for (int i = length; i >= start; i--) path[i + 1] = path[i];
        length++;
        end++;
      }
      path[start] = '_';
    }
    start = end + 1;
  }
  return renamed;
}

}  // namespace

bool isDeviceName(const char* name) { return isDeviceComponent(name, name + lengthOf(name)); }
bool isDeviceName(const WideChar* name) { return isDeviceComponent(name, name + lengthOf(name)); }
bool renameDeviceComponents(char* path) { return renameComponents(path); }
bool renameDeviceComponents(WideChar* path) { return renameComponents(path); }
