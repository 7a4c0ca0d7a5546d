/*
 * These tests cover finding the argument tail after the program name on a command line and
 * spotting a silent switch in it. parseSwitchTail copies the tail into a kPathCapacity buffer and
 * returns whether that copied tail holds the switch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/types.h"
#include "frontend/switch_tail.h"

namespace {

struct TailCase {
  const char* tail;
  bool silent;
};

TEST(SwitchTail, SilentSwitchTable) {
  // A switch is s after '/' or '-', any case, followed by a space or the end. Per these cases, '/'
  // counts after any character, while '-' must follow a space or the start. A switch inside
  // quotes, closed or not, does not count.
  const TailCase cases[] = {
      {" /s", true},        {" -S", true},      {"x/s", true},      {"/s /d", true},
      {" /S", true},        {" -s /x", true},   {" /silent", false}, {" x-s", false},
      {" \"/s\"", false},   {" \"a\" /s", true}, {" \"a /s", false}, {" -sx", false},
      {" /", false},        {"", false},        {" a-s", false},    {" /x -s", true},
  };
  for (const TailCase& c : cases) EXPECT_EQ(hasSilentSwitch(c.tail), c.silent) << "[" << c.tail << "]";
}

struct CommandLineCase {
  const char* commandLine;
  const char* tail;
  bool silent;
};

TEST(SwitchTail, TailFromCommandLine) {
  const CommandLineCase cases[] = {
      {"setup.exe /s", " /s", true},
      {"setup.exe -s", " -s", true},
      {"setup.exe /S", " /S", true},
      {"setup.exe /silent", " /silent", false},
      {"setup.exe \"/s\"", " \"/s\"", false},
      {"\"C:\\My Files\\setup.exe\" /s", " /s", true},
      {"\"C:\\My Files\\setup.exe\"   ", "", false},
      {"\"C:\\My Files\\setup.exe\"", "", false},
      {"\"C:\\unclosed /s", "", false},
      {"C:\\My Files\\setup.exe", " Files\\setup.exe", false},
      {"C:\\My Files\\setup.exe /s", " Files\\setup.exe /s", true},
      {"setup.exe/s", "/s", true},
      {"setup.exe", "", false},
      {"", "", false},
      {"setup.exe    ", "", false},
  };
  for (const CommandLineCase& c : cases) {
    char tail[kPathCapacity];
    const bool silent = parseSwitchTail(c.commandLine, tail);
    EXPECT_EQ(std::string(tail), c.tail) << c.commandLine;
    EXPECT_EQ(silent, c.silent) << c.commandLine;
  }
}

TEST(SwitchTail, LongTailIsCutToItsBuffer) {
  // The 5000 characters push " /s" past the buffer. The tail keeps kPathCapacity - 1 characters,
  // and the '#' fill shows nothing was written beyond it.
  std::string commandLine = "setup.exe " + std::string(5000, 'a') + " /s";
  char tail[kPathCapacity + 16];
  std::fill(tail, tail + sizeof(tail), '#');
  EXPECT_FALSE(parseSwitchTail(commandLine.c_str(), tail));  // the switch was cut off
  EXPECT_EQ(std::string(tail).size(), static_cast<size_t>(kPathCapacity - 1));
  EXPECT_EQ(tail[kPathCapacity], '#');
}

}  // namespace
