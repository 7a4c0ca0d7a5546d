// vok t: decodes every file of an archive or installer and checks its CRC,
// writing nothing.
#include <cstdio>
#include <string>

#include "cli/cli_front_end.h"
#include "cli/extract_commands.h"
#include "cli/extract_run.h"
#include "common/error_state.h"

namespace {

const char* kTestHelp =
    "usage: vok t [options] ARCHIVE\n"
    "Decodes every file of an archive or of an installer made from one and checks it;\n"
    "nothing is written.\n\n"
    "  -p, --password PASS  password for encrypted files and headers\n"
    "  -q, --quiet          print nothing but errors\n"
    "  -h, --help           this text\n";

// Lines say "Testing" where the extraction says "Extracting".
class TestFrontEnd : public CliFrontEnd {
 public:
  bool fileStart(const char* name, bool skip) override {
    if (!quiet) std::printf("%s %s\n", skip ? "Skipping" : "Testing", name);
    return true;
  }
};

}  // namespace

int testCommand(const Arguments& arguments) {
  TestFrontEnd ui;
  std::string archive;
  for (size_t i = 0; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      std::fputs(kTestHelp, stdout);
      return 0;
    } else if (argument == "-q" || argument == "--quiet") {
      ui.quiet = true;
    } else if (argument == "-p" || argument == "--password") {
      if (i + 1 >= arguments.size()) {
        complain("%s needs a value", argument.c_str());
        return kExitFatal;
      }
      ui.password = arguments[++i];
    } else if (argument.rfind("--password=", 0) == 0) {
      ui.password = argument.substr(11);
    } else if (!argument.empty() && argument[0] == '-') {
      complain("unknown option '%s' (see 'vok t --help')", argument.c_str());
      return kExitFatal;
    } else if (archive.empty()) {
      archive = argument;
    } else {
      complain("only one archive can be tested at a time");
      return kExitFatal;
    }
  }
  if (archive.empty()) {
    std::fputs(kTestHelp, stderr);
    return kExitFatal;
  }
  const int code = runExtraction(ui, archive, 'T');
  if (code == 0 && !ui.quiet) std::printf("All OK\n");
  return code;
}
