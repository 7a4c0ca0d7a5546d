/*
 * Tests the command line run after extraction. A configured value is joined with a switch tail
 * under a length limit, then split into program and parameters inside the caller's buffer, and
 * each program gets a pause and an optional shell verb chosen from its name.
 */
#include <gtest/gtest.h>

#include <string>

#include "frontend/program_command.h"

namespace {

struct BuildCase {
  const char* value;
  const char* tail;
  const char* command;
};

TEST(ProgramCommand, SwitchTailIsAppended) {
  // A tail without a leading blank gets one space before it; an empty tail leaves the value alone,
  // and an empty value leaves just the tail.
  const BuildCase cases[] = {
      {"setup.exe", " /s", "setup.exe /s"},
      {"setup.exe", "/s", "setup.exe /s"},
      {"setup.exe", "", "setup.exe"},
      {"\"my setup.exe\" /q", " -s /d", "\"my setup.exe\" /q -s /d"},
      {"", " /s", " /s"},
  };
  for (const BuildCase& c : cases) {
    char command[kProgramCommandCapacity];
    ASSERT_TRUE(buildProgramCommand(c.value, c.tail, command)) << c.value;
    EXPECT_EQ(std::string(command), c.command) << c.value << "|" << c.tail;
  }
}

// A value of kProgramCommandLimit - 1 characters still takes a 1023-character tail; one character
// more is refused and the command is left empty.
TEST(ProgramCommand, TooLongValueIsNotRun) {
  char command[kProgramCommandCapacity];
  const std::string longest(kProgramCommandLimit - 1, 'a');
  const std::string tail = " " + std::string(1022, 'b');
  ASSERT_TRUE(buildProgramCommand(longest.c_str(), tail.c_str(), command));
  EXPECT_EQ(std::string(command), longest + tail);
  const std::string tooLong(kProgramCommandLimit, 'a');
  EXPECT_FALSE(buildProgramCommand(tooLong.c_str(), " /s", command));
  EXPECT_EQ(command[0], 0);
}

struct SplitCase {
  const char* command;
  const char* program;
  const char* parameters;  // null: none
};

TEST(ProgramCommand, ProgramAndParameters) {
  // The split writes terminators into the command, so the program and parameters point into that
  // buffer. An unquoted program ends at its first space, and everything after that space, extra
  // blanks included, goes to the parameters.
  const SplitCase cases[] = {
      {"setup.exe /s", "setup.exe", "/s"},
      {"setup.exe", "setup.exe", nullptr},
      {"setup.exe  a b", "setup.exe", " a b"},
      // The closing quote becomes the program's terminator; the blank after
      // it stays with the parameters.
      {"\"C:\\My Files\\setup.exe\" /s /d", "C:\\My Files\\setup.exe", " /s /d"},
      {"\"C:\\My Files\\setup.exe\"/s", "C:\\My Files\\setup.exe", "/s"},
      {"\"C:\\My Files\\setup.exe\"", "C:\\My Files\\setup.exe", ""},
      // An unclosed quote makes the whole command the program.
      {"\"C:\\My Files\\setup.exe /s", "C:\\My Files\\setup.exe /s", nullptr},
      // A slash right after a character starts the parameters but leaves the
      // program whole.
      {"setup.exe/s", "setup.exe/s", "/s"},
      {"bin/setup.exe x", "bin/setup.exe x", "/setup.exe x"},
      {"readme.txt", "readme.txt", nullptr},
      {"", "", nullptr},
      // A quote inside the name pairs with the next one, whose space ends
      // the program.
      {"a\"b c\"d e", "a\"b c", "d e"},
  };
  for (const SplitCase& c : cases) {
    char command[kProgramCommandCapacity];
    // Copied into a writable array because the split changes the command in place.
    std::snprintf(command, sizeof(command), "%s", c.command);
    const ProgramParts parts = splitProgramCommand(command);
    EXPECT_EQ(std::string(parts.program), c.program) << c.command;
    if (c.parameters == nullptr) {
      EXPECT_EQ(parts.parameters, nullptr) << c.command;
    } else {
      ASSERT_NE(parts.parameters, nullptr) << c.command;
      EXPECT_EQ(std::string(parts.parameters), c.parameters) << c.command;
    }
  }
}

struct PauseCase {
  const char* program;
  bool tempMode;
  bool isPresetup;
  int pause;
  const char* verb;
};

TEST(ProgramCommand, VerbAndPause) {
  // A name ending in .exe, in any case, gets pause 0 and no verb. Any other file gets 1000, or
  // 7000 in temp mode and 200 for presetup, and presetup wins over temp mode. .inf also gets the
  // verb "Install". The extension must follow a dot in the last path part, so "dir.exe\\setup" and
  // a bare "exe" do not count.
  const PauseCase cases[] = {
      {"setup.exe", false, false, 0, nullptr},  {"SETUP.EXE", true, false, 0, nullptr},
      {"setup.exe", true, true, 0, nullptr},    {"readme.txt", false, false, 1000, nullptr},
      {"readme.txt", true, false, 7000, nullptr}, {"readme.txt", true, true, 200, nullptr},
      {"setup.inf", false, false, 1000, "Install"}, {"Setup.INF", false, true, 200, "Install"},
      {"setup", false, false, 1000, nullptr},   {"exe", false, false, 1000, nullptr},
      {"dir.exe\\setup", false, false, 1000, nullptr},
  };
  for (const PauseCase& c : cases) {
    EXPECT_EQ(programPause(c.program, c.tempMode, c.isPresetup), c.pause) << c.program;
    const char* verb = programVerb(c.program);
    EXPECT_EQ(std::string(verb != nullptr ? verb : "-"), c.verb != nullptr ? c.verb : "-") << c.program;
  }
}

}  // namespace
