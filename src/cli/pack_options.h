// The command line of `vok a` and `vok sfx`: what to store, how to pack it
// and where to write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/password_option.h"
#include "pack/compressor.h"
#include "pe/version_info.h"

struct PackOptions {
  bool sfx = false;
  std::string output;
  std::vector<std::string> inputs;
  std::vector<std::string> excludes;

  // Level, method, filters and solid, as the compressor takes them.
  CompressionSettings compression;

  bool encrypt = false;        // -p or --encrypt-headers given
  PasswordOption password;     // asked for by the command, not the parser
  bool encryptHeaders = false;

  uint64_t volumeSize = 0;     // 0: one file
  bool oldVolumeNames = false;

  std::string commentFile;     // -z / --comment, or sfx --script
  std::string stub;            // sfx: --stub
  bool adminStub = false;      // sfx: --admin
  std::string iconFile;        // sfx: --icon, the installer's icon
  VersionInfo versionInfo;     // sfx: --version-info KEY=VALUE, checked already
  bool acl = false;            // Windows: security descriptors
  bool streams = false;        // Windows: alternate streams
  bool quiet = false;
  int threads = 0;             // 0: one per processor
};

// More threads than this gain nothing and cost memory per thread.
const int kMostThreads = 64;

// Volume sizes below this cannot hold a file header and some data.
const uint64_t kMinimumVolumeSize = 4096;

// Parses the arguments of `vok a` (sfx false) or `vok sfx`. Returns -1
// when the command should run, else the exit code to end with (0 after
// --help); errors have been printed.
int parsePackOptions(const Arguments& arguments, bool sfx, PackOptions& options);

// A size such as 4096, 700k, 100M or 2g (powers of 1024); false when `text`
// is not one or is zero.
bool parseSize(const std::string& text, uint64_t& size);

// The help texts of the two commands.
const char* packHelp(bool sfx);
