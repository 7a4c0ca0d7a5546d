// The extraction engine driven from the command line: one archive, every
// file, the given password; the exit code is the error state's.
#pragma once

#include <string>

#include "cli/cli_front_end.h"

// Runs the extraction (command letter 'X') or the test ('T') of `archive`
// in the current folder. Security descriptors from the archive are set
// only with `restoreSecurity`: an archive from elsewhere must not decide
// the owners and grants of files an administrator extracts.
int runExtraction(CliFrontEnd& ui, const std::string& archive, char command, bool restoreSecurity = false);
