// vok: lists, tests and extracts Vok archives and installers.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/extract_commands.h"
#include "common/error_state.h"
#include "os/console.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const Arguments&);
  const char* summary;
};

const Command kCommands[] = {
    {"l", listCommand, "list the contents of an archive or installer"},
    {"x", extractCommand, "extract an archive or installer"}, {"t", testCommand, "test the files of an archive"},
    {"a", addCommand, "store files and folders in a new archive"},
    {"sfx", sfxCommand, "make an installer from files and folders"},
};

int usage(FILE* out) {
  std::fprintf(out, "usage: vok COMMAND [options] ARCHIVE\n\ncommands:\n");
  for (const Command& command : kCommands) std::fprintf(out, "  %-4s %s\n", command.name, command.summary);
  std::fprintf(out, "\n'vok COMMAND --help' describes a command's options; 'vok --version' prints the version.\n");
  return out == stdout ? 0 : kExitFatal;
}

}  // namespace

void complain(const char* format, ...) {
  std::fprintf(stderr, "vok: ");
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "\n");
}

// The Windows build's manifest makes UTF-8 its code page, so the arguments and the
// names it prints are UTF-8; the console is told so for as long as it runs.
class ConsoleInUtf8 {
 public:
  ConsoleInUtf8() : previous_(os::useUtf8ConsoleOutput()) {}
  ~ConsoleInUtf8() { os::restoreConsoleOutput(previous_); }

 private:
  uint32_t previous_;
};

int main(int argc, char** argv) {
  const ConsoleInUtf8 console;
  if (argc < 2) return usage(stderr);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return usage(stdout);
  if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
    std::printf("vok %s\n", VOK_VERSION);
    return 0;
  }
  const Arguments arguments(argv + 2, argv + argc);
  for (const Command& command : kCommands)
    if (std::strcmp(argv[1], command.name) == 0) return command.run(arguments);
  complain("unknown command '%s'", argv[1]);
  return usage(stderr);
}
