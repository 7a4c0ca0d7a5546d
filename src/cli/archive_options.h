// The command line of the commands that work on one archive (l, t, x).
#pragma once

#include <string>

#include "cli/commands.h"
#include "cli/password_option.h"

enum ArchiveOptionKinds {
  kOptionPassword = 1,  // -pPASS, --password=PASS; -p alone asks
  kOptionQuiet = 2,     // -q, --quiet
  kOptionYes = 4,       // -y, --yes
  kOptionOutput = 8,    // -o, --output DIR
  kOptionJson = 16,     // --json
  kOptionAcl = 32,      // --acl
};

struct ArchiveOptions {
  std::string archive;
  PasswordOption password;
  std::string output;
  bool quiet = false;
  bool assumeYes = false;
  bool json = false;
  // Restore the security descriptors the archive carries (Windows build).
  bool acl = false;
};

// Parses the options `allowed` for `vok COMMAND`; -h/--help prints `help`.
// A password to be asked for (-p alone) has been asked for when it returns.
// Returns -1 when the command should run, else the exit code to end with.
int parseArchiveOptions(const Arguments& arguments, int allowed, const char* command, const char* help,
                        ArchiveOptions& options);
