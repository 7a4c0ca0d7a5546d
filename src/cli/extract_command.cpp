// vok x: extracts every file of an archive or installer, with its folders,
// into the current folder or the one given.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/archive_options.h"
#include "cli/cli_front_end.h"
#include "cli/extract_commands.h"
#include "cli/extract_run.h"
#include "cli/utf8_paths.h"
#include "common/error_state.h"

namespace fs = std::filesystem;

namespace {

// This text is handed to parseArchiveOptions together with the command name "x".
const char* kExtractHelp =
    "usage: vok x [options] ARCHIVE\n"
    "Extracts every file of an archive or of an installer made from one, with its folders.\n"
    "The following volumes of a split archive are found next to it.\n\n"
    "  -o, --output DIR         extract into DIR (made when missing) instead of the current folder\n"
    "  -pPASS, --password=PASS  password for encrypted files and headers\n"
    "  -p, --password           ask for the password (on a terminal, else one line from standard input)\n"
    "  -y, --yes                replace existing files without asking\n"
    "      --acl                restore the security descriptors the archive carries (Windows\n"
    "                           build; owners and system access lists need administrator rights)\n"
    "  -q, --quiet              print nothing but errors\n"
    "  -h, --help               this text\n";

}  // namespace

int extractCommand(const Arguments& arguments) {
  ArchiveOptions options;
  // Only these five option groups are accepted. A result of zero or more means parsing has already
  // ended the command, through help or an error, and that result becomes the exit code.
  const int parsed =
      parseArchiveOptions(arguments, kOptionPassword | kOptionQuiet | kOptionYes | kOptionOutput | kOptionAcl, "x", kExtractHelp, options);
  if (parsed >= 0) return parsed;
  CliFrontEnd ui;
  takePassword(options.password, ui.password);
  ui.quiet = options.quiet;
  ui.assumeYes = options.assumeYes;
  const std::string& archive = options.archive;
  const std::string& output = options.output;
  std::error_code error;
  // The archive path is made absolute before the folder change below. Otherwise a relative archive
  // name would be looked up inside the output folder.
  const fs::path archivePath = fs::absolute(pathOf(archive), error);
  if (!output.empty()) {
    // The archived paths are created relative to the destination, which
    // becomes the current folder like the installer's.
    fs::create_directories(pathOf(output), error);
    // A failure of create_directories matters only if this call fails too. current_path clears
    // `error` when it succeeds, so an existing folder is accepted.
    fs::current_path(pathOf(output), error);
    if (error) {
      complain("cannot use the folder '%s': %s", output.c_str(), error.message().c_str());
      return kExitCannotCreate;
    }
  }
  // 'X' selects extraction rather than the test. The archive goes on as the text of its absolute
  // path.
  return runExtraction(ui, textOf(archivePath), 'X', options.acl);
}
