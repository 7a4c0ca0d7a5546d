/*
 * Walks the arguments once, setting ArchiveOptions fields for each option the `allowed` mask
 * admits and taking the single non-option argument as the archive. Help stops parsing with exit
 * code 0. A missing value, an unknown or disallowed option, a second archive, or --acl outside
 * Windows stops it with kExitFatal. Only after the loop does it require an archive and obtain the
 * password.
 */
#include "cli/archive_options.h"

#include <cstdio>

#include "common/error_state.h"

int parseArchiveOptions(const Arguments& arguments, int allowed, const char* command, const char* help,
                        ArchiveOptions& options) {
  for (size_t i = 0; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    // An option with a value, given as the next argument or after "=":
    // 0 not this option, 1 taken, -1 the value is missing.
    auto valued = [&](const char* shortName, const char* longName, int kind, std::string& out) {
      if (!(allowed & kind)) return 0;
      const std::string withEquals = std::string(longName) + "=";
      // Prefix test: only the long name takes "=", so "--output=out" sets "out", while "-o=out"
      // falls through as unknown.
      if (argument.rfind(withEquals, 0) == 0) {
        out = argument.substr(withEquals.size());
        return 1;
      }
      if (argument != shortName && argument != longName) return 0;
      if (i + 1 >= arguments.size()) {
        complain("%s needs a value", argument.c_str());
        return -1;
      }
      // Pre-increment consumes the value so the loop skips it; "-o" as the last argument yields -1
      // instead.
      out = arguments[++i];
      return 1;
    };
    int taken = 0;
    if (argument == "-h" || argument == "--help") {
      std::fputs(help, stdout);
      return 0;
    } else if ((allowed & kOptionQuiet) && (argument == "-q" || argument == "--quiet")) {
      options.quiet = true;
    } else if ((allowed & kOptionYes) && (argument == "-y" || argument == "--yes")) {
      options.assumeYes = true;
    } else if ((allowed & kOptionJson) && argument == "--json") {
      options.json = true;
    } else if ((allowed & kOptionAcl) && argument == "--acl") {
#ifndef _WIN32
      complain("--acl: security descriptors are restored only by the Windows build of vok");
      return kExitFatal;
#endif
      // Reached only in the Windows build; elsewhere the branch has already returned.
      options.acl = true;
    } else if ((allowed & kOptionPassword) && (taken = parsePasswordOption(argument, options.password)) != 0) {
      if (taken < 0) return kExitFatal;
    } else if ((taken = valued("-o", "--output", kOptionOutput, options.output)) != 0) {
      if (taken < 0) return kExitFatal;
    } else if (!argument.empty() && argument[0] == '-') {
      complain("unknown option '%s' (see 'vok %s --help')", argument.c_str(), command);
      return kExitFatal;
    } else if (options.archive.empty()) {
      options.archive = argument;
    } else {
      complain("only one archive at a time%s", passwordPlacementHint(options.password));
      return kExitFatal;
    }
  }
  if (options.archive.empty()) {
    // With no archive, help goes to stderr and the run ends fatally, unlike -h which prints to
    // stdout.
    std::fputs(help, stderr);
    return kExitFatal;
  }
  if (!obtainPassword(options.password, false)) return kExitFatal;
  return -1;
}
