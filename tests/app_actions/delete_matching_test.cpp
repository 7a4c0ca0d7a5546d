#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/script_host_win32.h"
#include "destination_folder.h"
#include "recorder.h"

namespace {

TEST(DeleteMatching, FilesAndFoldersThatMatchTheMask) {
  DestinationFolder destination;
  destination.write("a.txt");
  destination.write("b.txt");
  destination.write("keep.dat");
  destination.write("readonly.txt");
  SetFileAttributesA(destination.path("readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  destination.write("old\\deep\\inner.txt");
  destination.write("old\\x.dat");
  destination.write("sub\\c.txt");
  destination.write("sub\\d.dat");

  Win32ScriptHost host;
  host.deleteMatching("*.txt");
  EXPECT_FALSE(destination.exists("a.txt"));
  EXPECT_FALSE(destination.exists("b.txt"));
  EXPECT_FALSE(destination.exists("readonly.txt"));
  EXPECT_TRUE(destination.exists("keep.dat"));
  // The mask applies to the destination folder only, not below it.
  EXPECT_TRUE(destination.exists("old\\deep\\inner.txt"));
  EXPECT_TRUE(destination.exists("sub\\c.txt"));

  // A folder goes with everything in it; a mask with a folder part reaches
  // into it.
  host.deleteMatching("old");
  EXPECT_FALSE(destination.exists("old"));
  host.deleteMatching("sub\\*.dat");
  EXPECT_FALSE(destination.exists("sub\\d.dat"));
  EXPECT_TRUE(destination.exists("sub\\c.txt"));

  // Nothing matches: nothing happens.
  host.deleteMatching("missing*");
  host.deleteMatching("");
  EXPECT_TRUE(destination.exists("keep.dat"));
  EXPECT_TRUE(destination.exists("sub\\c.txt"));
}

TEST(DeleteMatching, WildcardEmptiesAFolderThatIsNoRoot) {
  DestinationFolder destination;
  destination.write("one\\file.txt");
  destination.write("two\\file.txt");
  destination.write("three.txt");
  Win32ScriptHost host;
  host.deleteMatching("*");
  EXPECT_FALSE(destination.exists("one"));
  EXPECT_FALSE(destination.exists("two"));
  EXPECT_FALSE(destination.exists("three.txt"));
}

TEST(DeleteMatching, OverlongMaskDoesNothing) {
  DestinationFolder destination;
  destination.write("a.txt");
  Win32ScriptHost host;
  host.deleteMatching((std::string(3000, '?') + "*").c_str());
  EXPECT_TRUE(destination.exists("a.txt"));
}

// A file the system refuses to delete because it is in use (a running
// program) is moved aside to the first free "<name>.<n>.tmp" and scheduled
// for deletion at the next restart.
TEST(DeleteMatching, FileInUseIsMovedAside) {
  DestinationFolder destination;
  ASSERT_TRUE(CopyFileA(recorderProgram().c_str(), destination.path("busy.exe").c_str(), FALSE));
  destination.write("busy.exe.0.tmp", "an older one");
  const std::string record = destination.path("record.txt");
  const std::string release = destination.path("release");
  SetEnvironmentVariableA("VOK_RECORD_FILE", record.c_str());
  SetEnvironmentVariableA("VOK_RECORD_HOLD", release.c_str());
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::string commandLine = "\"" + destination.path("busy.exe") + "\"";
  ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  // Running once it has written its first line.
  for (int i = 0; i < 600 && destination.read("record.txt").empty(); i++) Sleep(50);
  ASSERT_FALSE(destination.read("record.txt").empty());

  Win32ScriptHost host;
  host.deleteMatching("busy.exe");
  EXPECT_FALSE(destination.exists("busy.exe"));
  EXPECT_EQ(destination.read("busy.exe.0.tmp"), "an older one");
  EXPECT_TRUE(destination.exists("busy.exe.1.tmp"));

  // The system keeps the scheduled deletions in the registry.
  char pending[65536];
  DWORD size = sizeof(pending);
  ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                         "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, pending, &size),
            ERROR_SUCCESS);
  bool scheduled = false;
  for (const char* entry = pending; *entry != 0 && entry < pending + size; entry += lstrlenA(entry) + 1)
    if (std::string(entry).find("busy.exe.1.tmp") != std::string::npos) scheduled = true;
  EXPECT_TRUE(scheduled);

  destination.write("release");
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  SetEnvironmentVariableA("VOK_RECORD_FILE", nullptr);
  SetEnvironmentVariableA("VOK_RECORD_HOLD", nullptr);
}

// Needs a drive whose root is a folder of the test's own: the script-action
// window test maps one and names it in VOK_ROOT_DRIVE ("q:").
TEST(DeleteMatching, WildcardStopsAtAFolderInADriveRoot) {
  char drive[8];
  const DWORD length = GetEnvironmentVariableA("VOK_ROOT_DRIVE", drive, sizeof(drive));
  if (length == 0 || length >= sizeof(drive)) GTEST_SKIP() << "no drive of the test's own";
  const std::string root = std::string(drive) + "\\";
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(root.c_str())) << root;
  auto write = [&](const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(root + name).parent_path());
    std::ofstream(root + name) << "x";
  };
  auto exists = [&](const std::string& name) {
    return GetFileAttributesA((root + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  write("a.log");
  write("b.log");
  write("kept.txt\\inner.txt");
  write("gone\\inner.txt");

  Win32ScriptHost host;
  // Files only: the guard does not come into play.
  host.deleteMatching("*.log");
  EXPECT_FALSE(exists("a.log"));
  EXPECT_FALSE(exists("b.log"));
  // A folder matched by a wildcard in a root stops the command.
  host.deleteMatching("*.txt");
  EXPECT_TRUE(exists("kept.txt\\inner.txt"));
  host.deleteMatching("*");
  EXPECT_TRUE(exists("kept.txt\\inner.txt"));
  EXPECT_TRUE(exists("gone\\inner.txt"));
  // Named without a wildcard, it goes.
  host.deleteMatching("gone");
  EXPECT_FALSE(exists("gone"));
  EXPECT_TRUE(exists("kept.txt"));

  SetCurrentDirectoryA(previous);
  std::error_code ignored;
  std::filesystem::remove_all(root + "kept.txt", ignored);
}

}  // namespace
