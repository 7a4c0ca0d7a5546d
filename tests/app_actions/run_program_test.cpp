#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/installer.h"
#include "app/script_host_win32.h"
#include "destination_folder.h"
#include "recorder.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    result.push_back(text.substr(start, end - start));
  return result;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class RunProgram : public testing::Test {
 protected:
  void SetUp() override {
    record_ = destination_.path("record.txt");
    release_ = destination_.path("release");
    SetEnvironmentVariableA("VOK_RECORD_FILE", record_.c_str());
    for (const char* name : {"VOK_RECORD_WINDOW", "VOK_RECORD_DELAY", "VOK_RECORD_HOLD"})
      SetEnvironmentVariableA(name, nullptr);
  }
  void TearDown() override {
    // A program that still waits for its release may go now.
    if (holding_) {
      destination_.write("release");
      waitForEnd();
    }
    SetEnvironmentVariableA("VOK_RECORD_FILE", nullptr);
  }

  // Started programs wait for the release file before they end.
  void hold() {
    holding_ = true;
    SetEnvironmentVariableA("VOK_RECORD_HOLD", release_.c_str());
  }

  void install(const std::string& name) {
    ASSERT_TRUE(CopyFileA(recorderProgram().c_str(), destination_.path(name).c_str(), FALSE)) << recorderProgram();
  }
  std::vector<std::string> record() const { return lines(destination_.read("record.txt")); }
  // Waits until a started program has written its last line; false when it
  // does not within half a minute (it never ran, or hangs).
  bool waitForEnd() const {
    for (int i = 0; i < 600; i++) {
      const std::vector<std::string> got = record();
      if (!got.empty() && got.back() == "end") return true;
      Sleep(50);
    }
    return false;
  }

  DestinationFolder destination_;
  std::string record_;
  std::string release_;
  bool holding_ = false;
  Win32ScriptHost host_;
};

TEST_F(RunProgram, SetupGetsTheSwitchTailAndItsFullPath) {
  install("setup.exe");
  lstrcpyA(installer().session.switchTail, " /s -x");
  // Without TempMode the installer does not wait for Setup: the program is
  // still waiting for its release when the call returns.
  hold();
  host_.runProgram("setup.exe first", false);
  destination_.write("release");
  ASSERT_TRUE(waitForEnd());
  const std::vector<std::string> got = record();
  ASSERT_EQ(got.size(), 2u);
  const std::string folder = got[0].substr(0, got[0].find('|'));
  const std::string commandLine = got[0].substr(got[0].find('|') + 1);
  EXPECT_EQ(lstrcmpiA(folder.c_str(), destination_.path().c_str()), 0) << folder;
  EXPECT_NE(commandLine.find(destination_.path("setup.exe")), std::string::npos) << commandLine;
  EXPECT_TRUE(endsWith(commandLine, "first /s -x")) << commandLine;
}

TEST_F(RunProgram, QuotedProgramNameWithSpaces) {
  install("my setup.exe");
  lstrcpyA(installer().session.switchTail, "/q");
  installer().session.tempMode = true;  // so that the call waits
  host_.runProgram("\"my setup.exe\" a \"b c\"", false);
  const std::vector<std::string> got = record();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find(destination_.path("my setup.exe")), std::string::npos) << got[0];
  EXPECT_TRUE(endsWith(got[0], "a \"b c\" /q")) << got[0];
}

struct WaitCase {
  bool isPresetup;
  bool tempMode;
};

// Presetup, and Setup with TempMode, wait for the program to end.
TEST_F(RunProgram, WaitsForPresetupAndTempModeSetup) {
  install("setup.exe");
  // Long enough that a call that did not wait returns before the end line.
  SetEnvironmentVariableA("VOK_RECORD_DELAY", "1500");
  const WaitCase cases[] = {{true, false}, {false, true}, {true, true}};
  for (const WaitCase& c : cases) {
    DeleteFileA(record_.c_str());
    installer().session.tempMode = c.tempMode;
    host_.runProgram("setup.exe", c.isPresetup);
    const std::vector<std::string> got = record();
    ASSERT_EQ(got.size(), 2u) << c.isPresetup << c.tempMode;
    EXPECT_EQ(got[1], "end");
  }
}

// While it waits, the main window is hidden; it is shown again afterwards.
// Needs a display (the window tests run this under a virtual one).
TEST_F(RunProgram, WaitsWithTheMainWindowHidden) {
  install("setup.exe");
  const std::string title = "vok actions window " + std::to_string(GetCurrentProcessId());
  HWND window = CreateWindowExA(0, "STATIC", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) GTEST_SKIP() << "no display for a window";
  installer().mainWindow = window;
  SetEnvironmentVariableA("VOK_RECORD_WINDOW", title.c_str());
  host_.runProgram("setup.exe", true);
  const std::vector<std::string> got = record();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], "visible=0");
  EXPECT_EQ(got[2], "end");
  EXPECT_TRUE(IsWindowVisible(window));
  installer().mainWindow = nullptr;
  DestroyWindow(window);
}

TEST_F(RunProgram, MissingPresetupRunsNothing) {
  install("tool.exe");
  host_.runProgram("missing.exe /x", true);
  host_.runProgram("missing /x", true);
  host_.runProgram("\"missing tool.exe\"", true);
  EXPECT_FALSE(destination_.exists("record.txt"));
  // The name without ".exe" is enough when the program has it.
  host_.runProgram("tool /x", true);
  const std::vector<std::string> got = record();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(endsWith(got[0], "/x")) << got[0];
}

TEST_F(RunProgram, DocumentOpensWithItsDefaultAction) {
  // A batch file is a document of the command interpreter: it is handed to
  // the shell with its parameters, and Presetup waits for it.
  destination_.write("prepare.bat", "@echo %*> \"%~dp0batch.txt\"\r\n");
  installer().session.switchTail[0] = 0;
  host_.runProgram("prepare.bat one two", true);
  EXPECT_EQ(destination_.read("batch.txt"), "one two\r\n");
}

// The script's program is looked for in the destination folder only: a
// program of that name beside the installer (here: beside the test) or
// along PATH is never started, for Setup as for Presetup.
TEST_F(RunProgram, ProgramsOutsideTheDestinationAreNotSearched) {
  const std::string elsewhere = destination_.path() + "-path";
  std::filesystem::create_directories(elsewhere);
  ASSERT_TRUE(CopyFileA(recorderProgram().c_str(), (elsewhere + "\\elsewhere.exe").c_str(), FALSE));
  char path[32768];
  const DWORD length = GetEnvironmentVariableA("PATH", path, sizeof(path));
  const std::string previousPath(path, length < sizeof(path) ? length : 0);
  SetEnvironmentVariableA("PATH", (elsewhere + ";" + previousPath).c_str());
  installer().session.tempMode = true;  // so that a started program is waited for
  for (bool isPresetup : {false, true}) {
    for (const char* command : {"vok_record_command.exe", "vok_record_command", "elsewhere.exe /x", "elsewhere"}) {
      host_.runProgram(command, isPresetup);
      EXPECT_FALSE(destination_.exists("record.txt")) << command << " " << isPresetup;
      DeleteFileA(record_.c_str());
    }
  }
  SetEnvironmentVariableA("PATH", previousPath.c_str());
  std::filesystem::remove_all(elsewhere);
  // In the destination, the name without ".exe" is enough.
  install("elsewhere.exe");
  host_.runProgram("elsewhere /y", false);
  const std::vector<std::string> got = record();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].find(destination_.path("elsewhere.exe")), std::string::npos) << got[0];
  EXPECT_TRUE(endsWith(got[0], "/y")) << got[0];
}

}  // namespace
