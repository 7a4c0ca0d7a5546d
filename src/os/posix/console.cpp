/*
 * On POSIX both calls do nothing; 0 means there is nothing to restore.
 */
#include "os/console.h"

namespace os {

uint32_t useUtf8ConsoleOutput() { return 0; }

void restoreConsoleOutput(uint32_t previous) {}

}  // namespace os
