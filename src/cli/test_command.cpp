// vok t: decodes every file of an archive or installer and checks its CRC,
// writing nothing.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/archive_options.h"
#include "cli/cli_front_end.h"
#include "cli/extract_commands.h"
#include "cli/extract_run.h"
#include "cli/text_forms.h"
#include "cli/utf8_paths.h"
#include "common/error_state.h"

namespace {

const char* kTestHelp =
    "usage: vok t [options] ARCHIVE\n"
    "Decodes every file of an archive or of an installer made from one and checks it;\n"
    "nothing is written.\n\n"
    "  -pPASS, --password=PASS  password for encrypted files and headers\n"
    "  -p, --password           ask for the password (on a terminal, else one line from standard input)\n"
    "  -q, --quiet              print nothing but errors\n"
    "  -h, --help               this text\n";

// Lines say "Testing" where the extraction says "Extracting".
class TestFrontEnd : public CliFrontEnd {
 public:
  bool fileStart(const char* name, bool skip) override {
    if (!quiet) std::printf("%s %s\n", skip ? "Skipping" : "Testing", terminalText(name).c_str());
    return true;
  }
};

}  // namespace

int testCommand(const Arguments& arguments) {
  ArchiveOptions options;
  const int parsed = parseArchiveOptions(arguments, kOptionPassword | kOptionQuiet, "t", kTestHelp, options);
  if (parsed >= 0) return parsed;
  TestFrontEnd ui;
  takePassword(options.password, ui.password);
  ui.quiet = options.quiet;
  // The extraction opens the archive with links under the current folder
  // confined, so a name given relative to it ("../a.vok", a link) is made
  // absolute first, as vok x does.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(pathOf(options.archive), error);
  const std::string archive = error ? options.archive : textOf(absolute);
  const int code = runExtraction(ui, archive, 'T');
  if (code == 0 && !ui.quiet) std::printf("All OK\n");
  return code;
}
