// vok x and vok t: extract an archive or installer into a folder, or decode
// every file and check it without writing anything.
#pragma once

#include "cli/commands.h"

int extractCommand(const Arguments& arguments);
int testCommand(const Arguments& arguments);
