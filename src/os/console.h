// The console's output code page. The Windows tool's manifest makes UTF-8
// its code page, so its arguments and the names it prints are UTF-8; the
// console is told so for as long as the tool runs. Elsewhere the terminal
// takes the bytes as they are and these calls do nothing.
#pragma once

#include "common/types.h"

namespace os {

// Sets the console's output code page to UTF-8 when the program's code page
// is UTF-8. Returns the code page to give back at the end (0: nothing to
// give back, as when there is no console).
uint32_t useUtf8ConsoleOutput();
void restoreConsoleOutput(uint32_t previous);

}  // namespace os
