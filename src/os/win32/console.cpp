/*
 * Switches console output to UTF-8 when the ANSI code page is UTF-8, and later restores the code
 * page it returned; a 0 from GetConsoleOutputCP changes nothing.
 */
#include <windows.h>

#include "os/console.h"

namespace os {

uint32_t useUtf8ConsoleOutput() {
  const UINT previous = GetConsoleOutputCP();
  if (previous != 0 && GetACP() == CP_UTF8) SetConsoleOutputCP(CP_UTF8);
  return previous;
}

void restoreConsoleOutput(uint32_t previous) {
  if (previous != 0) SetConsoleOutputCP(previous);
}

}  // namespace os
