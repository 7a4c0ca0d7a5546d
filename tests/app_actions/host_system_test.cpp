// The host's plain system questions and its calls on the main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/script_host_win32.h"
#include "res/resource_ids.h"

namespace {

// Names that are set are replaced, and names that are not set stay as written, percent signs
// included. The 64-byte buffer holds the whole result.
TEST(Win32ScriptHost, EnvironmentExpansionStaysInItsBuffer) {
  Win32ScriptHost host;
  SetEnvironmentVariableA("VOK_HOST_TEST", "value");
  char out[64];
  ASSERT_TRUE(host.expandEnvironment("a %VOK_HOST_TEST% b %VOK_UNSET_NAME%", out, sizeof(out)));
  EXPECT_STREQ(out, "a value b %VOK_UNSET_NAME%");

  // "x value" and its terminator take 8 bytes: 8 fit, 7 do not, and the
  // bytes after the given capacity stay untouched.
  char small[16];
  ASSERT_TRUE(host.expandEnvironment("x %VOK_HOST_TEST%", small, 8));
  EXPECT_STREQ(small, "x value");
  memset(small, 'G', sizeof(small));
  // Filling the buffer with 'G' first lets the loop below catch any byte the failing call writes
  // at index 7 or later.
  EXPECT_FALSE(host.expandEnvironment("x %VOK_HOST_TEST%", small, 7));
  for (size_t i = 7; i < sizeof(small); i++) EXPECT_EQ(small[i], 'G') << i;
  // A zero capacity fails even for text with nothing to expand.
  EXPECT_FALSE(host.expandEnvironment("x", small, 0));
  // Passing null deletes the variable so it does not leak into later tests of this process.
  SetEnvironmentVariableA("VOK_HOST_TEST", nullptr);
}

TEST(Win32ScriptHost, SystemFolders) {
  Win32ScriptHost host;
  char folder[kPathCapacity];
  ASSERT_TRUE(host.programFilesFolder(folder, kPathCapacity));
  EXPECT_TRUE(host.pathExists(folder)) << folder;
  char tooSmall[4];
  // Four bytes cannot hold any Program Files path, so the call must report failure rather than cut
  // the path.
  EXPECT_FALSE(host.programFilesFolder(tooSmall, sizeof(tooSmall)));

  ASSERT_TRUE(host.tempFolder(folder, kPathCapacity));
  // The temporary folder is returned with a trailing backslash.
  EXPECT_EQ(folder[lstrlenA(folder) - 1], '\\');
  EXPECT_TRUE(host.pathExists(folder));
  EXPECT_FALSE(host.tempFolder(tooSmall, sizeof(tooSmall)));
  EXPECT_FALSE(host.pathExists("C:\\vok-surely-missing\\file"));
}

// Needs a display (the window tests run this under a virtual one).
TEST(Win32ScriptHost, TitleAndDestinationBox) {
  HWND window = CreateWindowExA(0, "STATIC", "before", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  if (window == nullptr) GTEST_SKIP() << "no display for a window";
  // The host reaches the destination box through this child id of the given window.
  HWND box = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 200, 100, window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_START_DESTINATION)), nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  Win32ScriptHost host;
  host.setWindowTitle(window, "Setup of the app");
  host.setDestination(window, "C:\\Program Files\\App");
  host.addDestinationChoice(window, "C:\\Program Files\\App");
  host.addDestinationChoice(window, "D:\\Saved");
  char text[kPathCapacity];
  GetWindowTextA(window, text, sizeof(text));
  EXPECT_STREQ(text, "Setup of the app");
  GetWindowTextA(box, text, sizeof(text));
  EXPECT_STREQ(text, "C:\\Program Files\\App");
  // setDestination only sets the edit text, and each addDestinationChoice adds one list entry, so
  // the two calls give two entries.
  ASSERT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 2);
  SendMessageA(box, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "D:\\Saved");
  // Without a window nothing is addressed.
  host.setWindowTitle(nullptr, "x");
  host.setDestination(nullptr, "x");
  // Destroying the parent also destroys the combo box child.
  DestroyWindow(window);
}

}  // namespace
