// Names and comments from an archive reach the terminal with their control
// characters shown escaped: an escape sequence or a carriage return in a
// hostile name cannot rewrite what the user sees. JSON output keeps its own
// escaping.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <string>

#include "cli/vok_runner.h"
#include "common/error_state.h"
#include "support/archive_builder.h"

namespace {

TEST(TerminalText, ListTestAndExtractEscapeHostileNames) {
  TempFolder work;
  const std::string name = "evil\x1b]0;owned\x07\r.txt";
  work.write("hostile.vok", storedArchive({{name, "data"}}, "first line\r\n\x1b[31mred\x1b[0m\n"));
  // The extraction reports the name it could not create (the control
  // characters make it unusable) and makes it usable.
  const struct {
    const char* command;
    int code;
  } runs[] = {{"l hostile.vok", 0}, {"t hostile.vok", 0}, {"x -y -o out hostile.vok", kExitCannotCreate}};
  for (const auto& run : runs) {
    const char* command = run.command;
    const RunResult result = runVok(work, work.path(""), command);
    EXPECT_EQ(result.code, run.code) << command << result.err;
    const std::string all = result.out + result.err;
    EXPECT_EQ(all.find('\x1b'), std::string::npos) << command << ": " << all;
    EXPECT_EQ(all.find('\r'), std::string::npos) << command << ": " << all;
    EXPECT_NE(all.find("\\x1b]0;owned\\x07\\x0d.txt"), std::string::npos) << command << ": " << all;
  }
  const RunResult listing = runVok(work, work.path(""), "l hostile.vok");
  EXPECT_NE(listing.out.find("\\x0d\n\\x1b[31mred\\x1b[0m\n"), std::string::npos) << listing.out;
  const RunResult json = runVok(work, work.path(""), "l --json hostile.vok");
  EXPECT_NE(json.out.find("evil\\u001b]0;owned\\u0007\\r.txt"), std::string::npos) << json.out;
}

}  // namespace
#endif
