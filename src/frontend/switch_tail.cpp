/*
 * Copies the switches after the program name out of a command line and scans them for the silent
 * switch, counting double quotes so that quoted text is passed over.
 */
#include "frontend/switch_tail.h"

#include "common/strings.h"
#include "common/types.h"

bool hasSilentSwitch(const char* switchTail) {
  int quotes = 0;
  for (int i = 0; switchTail[i] != 0; i++) {
    const char character = switchTail[i];
    if (character == '"') {
      quotes++;
      continue;
    }
    // An odd quote count means the scan is inside quotes: in "\"/s\" /S" only the unquoted /S
    // counts.
    if (quotes % 2 != 0) continue;
    const bool candidate = character == '/' || (character == '-' && (i == 0 || switchTail[i - 1] == ' '));
    if (!candidate) continue;
    const char letter = switchTail[i + 1];
    if (letter != 's' && letter != 'S') continue;
    const char after = switchTail[i + 2];
    if (after == 0 || after == ' ') return true;
  }
  return false;
}

bool parseSwitchTail(const char* commandLine, char* switchTail) {
  switchTail[0] = 0;
  if (commandLine == nullptr) return false;
  const char* nameEnd = commandLine;
  if (*nameEnd == '"') {
    nameEnd = findText(nameEnd + 1, '"');
    if (nameEnd == nullptr) return false;
    nameEnd++;
  }
  const char* start = findAnyText(nameEnd, " /");
  if (start == nullptr) return false;
  // The tail keeps its leading space or slash: "\"C:\a b\x.exe\" /s" gives " /s".
  copyTextMax(switchTail, start, kPathCapacity);

  const char* rest = switchTail;
  while (*rest == ' ') rest++;
  if (*rest == 0) {
    switchTail[0] = 0;
    return false;
  }
  return hasSilentSwitch(switchTail);
}
