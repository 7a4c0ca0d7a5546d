// vok x: extracts every file of an archive or installer, with its folders,
// into the current folder or the one given.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/cli_front_end.h"
#include "cli/extract_commands.h"
#include "cli/extract_run.h"
#include "common/error_state.h"

namespace fs = std::filesystem;

namespace {

const char* kExtractHelp =
    "usage: vok x [options] ARCHIVE\n"
    "Extracts every file of an archive or of an installer made from one, with its folders.\n"
    "The following volumes of a split archive are found next to it.\n\n"
    "  -o, --output DIR     extract into DIR (made when missing) instead of the current folder\n"
    "  -p, --password PASS  password for encrypted files and headers\n"
    "  -y, --yes            replace existing files without asking\n"
    "  -q, --quiet          print nothing but errors\n"
    "  -h, --help           this text\n";

}  // namespace

int extractCommand(const Arguments& arguments) {
  CliFrontEnd ui;
  std::string archive;
  std::string output;
  for (size_t i = 0; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      std::fputs(kExtractHelp, stdout);
      return 0;
    } else if (argument == "-y" || argument == "--yes") {
      ui.assumeYes = true;
    } else if (argument == "-q" || argument == "--quiet") {
      ui.quiet = true;
    } else if (argument == "-p" || argument == "--password" || argument == "-o" || argument == "--output") {
      if (i + 1 >= arguments.size()) {
        complain("%s needs a value", argument.c_str());
        return kExitFatal;
      }
      const std::string& value = arguments[++i];
      if (argument == "-p" || argument == "--password") ui.password = value;
      else output = value;
    } else if (argument.rfind("--password=", 0) == 0) {
      ui.password = argument.substr(11);
    } else if (argument.rfind("--output=", 0) == 0) {
      output = argument.substr(9);
    } else if (!argument.empty() && argument[0] == '-') {
      complain("unknown option '%s' (see 'vok x --help')", argument.c_str());
      return kExitFatal;
    } else if (archive.empty()) {
      archive = argument;
    } else {
      complain("only one archive can be extracted at a time");
      return kExitFatal;
    }
  }
  if (archive.empty()) {
    std::fputs(kExtractHelp, stderr);
    return kExitFatal;
  }
  std::error_code error;
  const fs::path archivePath = fs::absolute(archive, error);
  if (!output.empty()) {
    // The archived paths are created relative to the destination, which
    // becomes the current folder like the installer's.
    fs::create_directories(output, error);
    fs::current_path(output, error);
    if (error) {
      complain("cannot use the folder '%s': %s", output.c_str(), error.message().c_str());
      return kExitCannotCreate;
    }
  }
  return runExtraction(ui, archivePath.string(), 'X');
}
