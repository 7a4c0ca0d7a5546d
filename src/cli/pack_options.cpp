/*
 * Parses the arguments of `vok a` and `vok sfx` into PackOptions in one pass. Each argument is
 * tried against the options in a fixed order, and the first branch that matches takes it. An
 * argument not starting with a dash becomes the output if it is the first, else an input. After
 * the pass come the checks that span several options, then the checks that an output and at least
 * one input were given. The result is -1 to run the command, 0 after --help, or kExitFatal once a
 * message has been printed.
 */
#include "cli/pack_options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/error_state.h"

namespace {

// Printed for -h or --help; its option list follows the branches of parsePackOptions.
const char* kAddHelp =
    "usage: vok a [options] ARCHIVE PATH...\n"
    "Stores files and folders (recursively, with their paths as given) in a new archive;\n"
    "an existing ARCHIVE is replaced.\n\n"
    "  -m0 .. -m5, --level N  0 stores, 1 packs fastest, 5 smallest (default 3)\n"
    "      --method M         lz, ppmd or auto (default: auto picks per group of files)\n"
    "  -s, --solid            one packed stream for all files: smaller, but whole to extract\n"
    "  -T, --threads N        pack with N threads (default: one per processor); the\n"
    "                         archive is the same whatever N\n"
    "      --filters F        auto, none, x86 or delta (default auto: x86 for programs,\n"
    "                         delta where it pays)\n"
    "  -pPASS, --password=PASS  encrypt the files' data with the password PASS\n"
    "  -p, --password         the same, asking for the password without echo on a terminal\n"
    "                         (else reading one line from standard input)\n"
    "      --encrypt-headers  also encrypt names and headers (asks for a password if none)\n"
    "  -v, --volume-size SIZE split into volumes of SIZE bytes (k, m, g: KiB, MiB, GiB),\n"
    "                         named NAME.part1.EXT, NAME.part2.vok, ...\n"
    "      --old-volume-names with -v: NAME.EXT, NAME.v00, NAME.v01, ...\n"
    "  -z, --comment FILE     the archive comment\n"
    "      --exclude GLOB     leave out files and folders whose name matches (* and ?)\n"
    "      --acl              store security descriptors (Windows build)\n"
    "      --streams          store alternate data streams (Windows build)\n"
    "  -q, --quiet            print nothing but errors\n"
    "  -h, --help             this text\n";

// The sfx text names --script for the comment; the parser still accepts -z here and refuses both
// together.
const char* kSfxHelp =
    "usage: vok sfx [options] OUTPUT.exe PATH...\n"
    "Makes an installer: the stub followed by an archive of the files and folders,\n"
    "with the installer script as the archive comment.\n\n"
    "      --script FILE      the installer script\n"
    "      --stub FILE        the stub to use (default: vok-sfx.exe next to this tool or in\n"
    "                         ../lib/vok beside its folder)\n"
    "      --admin            the stub that asks for administrator rights (vok-sfx-admin.exe)\n"
    "      --icon FILE.ico    the installer's icon: every image of the .ico replaces the stub's\n"
    "      --version-info KEY=VALUE  a string of the installer's version resource (repeatable):\n"
    "                         ProductName, ProductVersion, FileVersion, CompanyName,\n"
    "                         FileDescription, LegalCopyright, LegalTrademarks, OriginalFilename,\n"
    "                         InternalName, Comments, PrivateBuild, SpecialBuild; FileVersion and\n"
    "                         ProductVersion are four numbers (2.5.1.0) and set the fixed versions\n"
    "  -m0 .. -m5, --level N  0 stores, 1 packs fastest, 5 smallest (default 3)\n"
    "      --method M         lz, ppmd or auto (default: auto picks per group of files)\n"
    "  -s, --solid            one packed stream for all files\n"
    "  -T, --threads N        pack with N threads (default: one per processor); the\n"
    "                         archive is the same whatever N\n"
    "      --filters F        auto, none, x86 or delta (default auto: x86 for programs,\n"
    "                         delta where it pays)\n"
    "  -pPASS, --password=PASS  encrypt the files' data with the password PASS\n"
    "  -p, --password         the same, asking for the password without echo on a terminal\n"
    "                         (else reading one line from standard input)\n"
    "      --encrypt-headers  also encrypt names and headers\n"
    "  -v, --volume-size SIZE split into volumes: OUTPUT.part1.exe, OUTPUT.part2.vok, ...\n"
    "      --old-volume-names with -v: OUTPUT.exe, OUTPUT.v00, OUTPUT.v01, ...\n"
    "      --exclude GLOB     leave out files and folders whose name matches (* and ?)\n"
    "      --acl              store security descriptors (Windows build)\n"
    "      --streams          store alternate data streams (Windows build)\n"
    "  -q, --quiet            print nothing but errors\n"
    "  -h, --help             this text\n";

// rfind starting at position 0 only tests for a match at the very start, so a later occurrence
// does not count.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Exactly one digit from 0 to 5: "3" gives 3, while "03", "6" and "" are refused and leave `level`
// unchanged.
bool parseLevel(const std::string& text, int& level) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '5') return false;
  level = text[0] - '0';
  return true;
}

// Only these four lowercase words are taken; "X86" fails and `filters` keeps its old value.
bool parseFilters(const std::string& text, PackFilters& filters) {
  if (text == "auto")
    filters = PackFilters::kAuto;
  else if (text == "none")
    filters = PackFilters::kNone;
  else if (text == "x86")
    filters = PackFilters::kX86;
  else if (text == "delta")
    filters = PackFilters::kDelta;
  else
    return false;
  return true;
}

}  // namespace

const char* packHelp(bool sfx) { return sfx ? kSfxHelp : kAddHelp; }

// Reads a run of leading digits, then matches the rest exactly against the unit names: "700k"
// gives 700 << 10 = 716800, while "1.5g" fails because ".5g" is no unit.
bool parseSize(const std::string& text, uint64_t& size) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) digits++;
  // At most 15 digits keeps the number below 10^15, well inside what stoull converts.
  if (digits == 0 || digits > 15) return false;
  uint64_t value = std::stoull(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  int shift = 0;
  if (unit.empty() || unit == "b" || unit == "B")
    shift = 0;
  else if (unit == "k" || unit == "K" || unit == "KiB" || unit == "kB")
    shift = 10;
  else if (unit == "m" || unit == "M" || unit == "MiB" || unit == "MB")
    shift = 20;
  else if (unit == "g" || unit == "G" || unit == "GiB" || unit == "GB")
    shift = 30;
  else
    return false;
  // Zero is refused, and so is a value that would overflow the shift: with g the limit is
  // UINT64_MAX >> 30, about 1.7e10, so "20000000000g" fails.
  if (value == 0 || value > (UINT64_MAX >> shift)) return false;
  size = value << shift;
  return true;
}

int parsePackOptions(const Arguments& arguments, bool sfx, PackOptions& options) {
  options.sfx = sfx;
  const char* command = sfx ? "sfx" : "a";
  std::string scriptFile, commentFile;
  bool pathsOnly = false;
  // The index is shared with `valued`, which advances it past a value taken from the next
  // argument.
  for (size_t i = 0; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    // An option with a value: "-v SIZE", "-vSIZE" (short forms), "--long
    // VALUE" or "--long=VALUE". 0 not this option, 1 taken, -1 missing.
    auto valued = [&](const char* shortName, const char* longName, bool attached, std::string& out) {
      if (shortName && attached && argument.size() > 2 && startsWith(argument, shortName)) {
        out = argument.substr(2);
        return 1;
      }
      const std::string withEquals = std::string(longName) + "=";
      if (startsWith(argument, withEquals.c_str())) {
        out = argument.substr(withEquals.size());
        return 1;
      }
      if (argument != longName && (!shortName || argument != shortName)) return 0;
      // A bare name as the last argument has no value to take.
      if (i + 1 >= arguments.size()) {
        complain("%s needs a value (see 'vok %s --help')", argument.c_str(), command);
        return -1;
      }
      out = arguments[++i];
      return 1;
    };
    std::string value;
    int taken = 0;
    // An empty argument, a lone "-" and anything after "--" count as paths too.
    if (pathsOnly || argument.empty() || argument[0] != '-' || argument == "-") {
      if (options.output.empty())
        options.output = argument;
      else
        options.inputs.push_back(argument);
    } else if (argument == "--") {
      pathsOnly = true;
    } else if (argument == "-h" || argument == "--help") {
      std::fputs(packHelp(sfx), stdout);
      // Help ends the parse at once, so the arguments after it are neither used nor checked.
      return 0;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else if (argument == "-s" || argument == "--solid") {
      options.compression.solid = true;
    } else if (argument == "--encrypt-headers") {
      options.encryptHeaders = true;
      options.encrypt = true;
    } else if (argument == "--old-volume-names") {
      options.oldVolumeNames = true;
    } else if (argument == "--acl") {
      options.acl = true;
    } else if (argument == "--streams") {
      options.streams = true;
    } else if (sfx && argument == "--admin") {
      options.adminStub = true;
    } else if ((taken = parsePasswordOption(argument, options.password)) != 0) {
      if (taken < 0) return kExitFatal;
      options.encrypt = true;
    } else if (startsWith(argument, "-m") && argument.size() > 2 && !startsWith(argument, "--")) {
      if (!parseLevel(argument.substr(2), options.compression.level)) {
        complain("%s: the level is -m0 (store) to -m5 (best)", argument.c_str());
        return kExitFatal;
      }
    } else if ((taken = valued(nullptr, "--level", false, value)) != 0) {
      if (taken < 0) return kExitFatal;
      if (!parseLevel(value, options.compression.level)) {
        complain("--level %s: the level is 0 (store) to 5 (best)", value.c_str());
        return kExitFatal;
      }
    } else if ((taken = valued(nullptr, "--method", false, value)) != 0) {
      if (taken < 0) return kExitFatal;
      if (value == "lz")
        options.compression.method = PackMethod::kLz;
      else if (value == "ppmd")
        options.compression.method = PackMethod::kPpmd;
      else if (value == "auto")
        options.compression.method = PackMethod::kAuto;
      else {
        complain("--method %s: the method is lz, ppmd or auto", value.c_str());
        return kExitFatal;
      }
    } else if ((taken = valued(nullptr, "--filters", false, value)) != 0) {
      if (taken < 0) return kExitFatal;
      if (!parseFilters(value, options.compression.filters)) {
        complain("--filters %s: the filters are auto, none, x86 or delta", value.c_str());
        return kExitFatal;
      }
    } else if ((taken = valued("-T", "--threads", true, value)) != 0) {
      if (taken < 0) return kExitFatal;
      char* end = nullptr;
      const unsigned long threads = std::strtoul(value.c_str(), &end, 10);
      // strtoul would accept leading blanks or a sign, hence the first-digit test; `*end` rejects
      // trailing text such as "4x"; 0 and counts above kMostThreads, an overflowed ULONG_MAX among
      // them, are refused.
      if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || *end != 0 || threads == 0 ||
          threads > kMostThreads) {
        complain("%s %s: the thread count is 1 to %d", startsWith(argument, "--") ? "--threads" : "-T",
                 value.c_str(), kMostThreads);
        return kExitFatal;
      }
      options.threads = int(threads);
    } else if ((taken = valued("-v", "--volume-size", true, value)) != 0) {
      if (taken < 0) return kExitFatal;
      if (!parseSize(value, options.volumeSize)) {
        complain("%s: '%s' is not a size (bytes, or a number with k, m or g)",
                 startsWith(argument, "--") ? "--volume-size" : "-v", value.c_str());
        return kExitFatal;
      }
      // A size that parses may still be too small: "-v1k" gives 1024, below kMinimumVolumeSize.
      if (options.volumeSize < kMinimumVolumeSize) {
        complain("volume size %s: a volume must hold at least %llu bytes", value.c_str(),
                 static_cast<unsigned long long>(kMinimumVolumeSize));
        return kExitFatal;
      }
    } else if ((taken = valued("-z", "--comment", false, commentFile)) != 0 ||
               (taken = valued(nullptr, "--exclude", false, value)) != 0) {
      if (taken < 0) return kExitFatal;
      if (startsWith(argument, "--exclude")) {
        if (value.empty()) {
          complain("--exclude needs a pattern");
          return kExitFatal;
        }
        options.excludes.push_back(value);
      }
    } else if (sfx && ((taken = valued(nullptr, "--script", false, scriptFile)) != 0 ||
                       (taken = valued(nullptr, "--stub", false, options.stub)) != 0 ||
                       (taken = valued(nullptr, "--icon", false, options.iconFile)) != 0)) {
      if (taken < 0) return kExitFatal;
    } else if (sfx && (taken = valued(nullptr, "--version-info", false, value)) != 0) {
      if (taken < 0) return kExitFatal;
      std::string error;
      // VersionInfo::add checks the KEY=VALUE text and fills `error` when it refuses it.
      if (!options.versionInfo.add(value, error)) {
        complain("--version-info: %s", error.c_str());
        return kExitFatal;
      }
    } else {
      // Any other dash argument, a misspelled long option among them, ends the parse.
      complain("unknown option '%s' (see 'vok %s --help')", argument.c_str(), command);
      return kExitFatal;
    }
  }

  // These checks wait until every argument is seen, since the options involved may come in any
  // order.
  if (!scriptFile.empty() && !commentFile.empty()) {
    complain("--script and --comment both give the archive comment: use one");
    return kExitFatal;
  }
  // An sfx script, when given, is the archive comment; otherwise the -z file, possibly empty.
  options.commentFile = scriptFile.empty() ? commentFile : scriptFile;
  if (options.adminStub && !options.stub.empty()) {
    complain("--admin and --stub both choose the stub: use one");
    return kExitFatal;
  }
  // Old volume names need volumes to name, so a volume size must be set too.
  if (options.oldVolumeNames && options.volumeSize == 0) {
    complain("--old-volume-names names volumes: give a volume size with -v too");
    return kExitFatal;
  }
  // Level 0 only stores, and a solid archive needs a packed stream.
  if (options.compression.level == 0 && options.compression.solid) {
    complain("-s: a solid archive packs its files; it cannot be made with -m0");
    return kExitFatal;
  }
  // Encrypted headers need a password: asked for when none was given.
  if (options.encryptHeaders && !options.password.given) options.password.ask = true;
#ifndef _WIN32
  // Builds other than Windows refuse these options rather than ignore them; the message names
  // --acl when both are given.
  if (options.acl || options.streams) {
    complain("%s: security descriptors and streams are stored only by the Windows build of vok",
             options.acl ? "--acl" : "--streams");
    return kExitFatal;
  }
#endif
  if (options.output.empty()) {
    complain("no %s given (see 'vok %s --help')", sfx ? "OUTPUT.exe" : "ARCHIVE", command);
    return kExitFatal;
  }
  // The hint covers "-p secret": -p alone takes no value, so "secret" became a path, for example
  // the output, leaving no inputs.
  if (options.inputs.empty()) {
    complain("no files or folders to add after %s%s", options.output.c_str(),
             passwordPlacementHint(options.password));
    return kExitFatal;
  }
  // -1, not 0, tells the caller to run the command, since 0 is the exit code after --help.
  return -1;
}
