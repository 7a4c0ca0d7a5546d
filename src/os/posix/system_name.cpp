#include "os/posix/system_name.h"

namespace os {

const char* systemName(const char* name, const WideChar* wideName, char* buffer) {
  if (wideName == nullptr || wideName[0] == 0 || !wideToAnsi(wideName, buffer, kSystemNameCapacity)) {
    const char* text = name != nullptr ? name : "";
    int i = 0;
    for (; text[i] != 0 && i < kSystemNameCapacity - 1; i++) buffer[i] = text[i];
    buffer[text[i] == 0 ? i : 0] = 0;
  }
  for (char* p = buffer; *p != 0; p++)
    if (*p == '\\') *p = '/';
  return buffer;
}

}  // namespace os
