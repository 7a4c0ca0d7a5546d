/*
 * Checks that the remembered destination is kept in one registry key of the current user, in a
 * value named after the script's destination path, and is read back into a path buffer. Each test
 * sets the session's savePath flag and initialPath, then calls writeSavedPath and the host's
 * readSavedPath, and compares the result with the raw value that registryValue fetches. TearDown
 * deletes the value a test used. The DestinationFolder member resets the session before and after
 * each test.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/installer.h"
#include "app/script_host_win32.h"
#include "destination_folder.h"

namespace {

const char kKey[] = "Software\\Zelmik SFX";

// The registry value as another program would read it; "<none>" when it is
// missing.
std::string registryValue(const std::string& name) {
  // RRF_RT_ANY accepts every value type, so a value of another type is reported as its type number
  // instead of being read as text.
  char data[2048];
  DWORD size = sizeof(data);
  DWORD type = 0;
  if (RegGetValueA(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS)
    return "<none>";
  return type == REG_SZ ? std::string(data) : "<type " + std::to_string(type) + ">";
}

void deleteValue(const std::string& name) {
  HKEY key;
  // A missing key just means there is nothing to delete.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name.c_str());
  RegCloseKey(key);
}

class SavedPath : public testing::Test {
 protected:
  void SetUp() override {
    const std::string unique = std::to_string(GetCurrentProcessId());
    initialPath_ = "C:\\Program Files\\Vok Test " + unique + "/App";
    // The value name is initialPath_ with ':', '\\' and '/' each turned into '%'. For process
    // 1234, "C:\Program Files\Vok Test 1234/App" becomes "C%%Program Files%Vok Test 1234%App".
    valueName_ = "C%%Program Files%Vok Test " + unique + "%App";
  }
  void TearDown() override { deleteValue(valueName_); }

  DestinationFolder destination_;
  std::string initialPath_;
  std::string valueName_;
  Win32ScriptHost host_;
};

TEST_F(SavedPath, WrittenUnderTheScriptDestinationAndReadBack) {
  SfxSession& session = installer().session;
  session.savePath = true;
  lstrcpyA(session.initialPath, initialPath_.c_str());
  writeSavedPath("D:\\Chosen\\Folder");
  EXPECT_EQ(registryValue(valueName_), "D:\\Chosen\\Folder");

  char path[kPathCapacity];
  lstrcpyA(path, initialPath_.c_str());
  // readSavedPath looks the value up by the text already in the buffer and overwrites that text
  // with the remembered folder.
  host_.readSavedPath(path);
  EXPECT_STREQ(path, "D:\\Chosen\\Folder");

  // A later installation into another folder replaces it.
  writeSavedPath("E:\\Other");
  EXPECT_EQ(registryValue(valueName_), "E:\\Other");

  // Another destination of the script has nothing remembered.
  lstrcpyA(path, "C:\\Program Files\\Never Installed");
  host_.readSavedPath(path);
  EXPECT_STREQ(path, "C:\\Program Files\\Never Installed");
}

TEST_F(SavedPath, NothingWithoutSavePathOrScriptDestination) {
  SfxSession& session = installer().session;
  lstrcpyA(session.initialPath, initialPath_.c_str());
  writeSavedPath("D:\\Chosen");
  EXPECT_EQ(registryValue(valueName_), "<none>");

  session.savePath = true;
  session.initialPath[0] = 0;
  writeSavedPath("D:\\Chosen");
  EXPECT_EQ(registryValue(valueName_), "<none>");

  // A value that exists is not read while SavePath is not in force.
  lstrcpyA(session.initialPath, initialPath_.c_str());
  writeSavedPath("D:\\Chosen");
  session.savePath = false;
  char path[kPathCapacity];
  lstrcpyA(path, initialPath_.c_str());
  host_.readSavedPath(path);
  EXPECT_EQ(std::string(path), initialPath_);
}

TEST_F(SavedPath, ValueOfAnyTypeAndLengthStaysInItsBuffer) {
  installer().session.savePath = true;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  // Stored without a terminator, as another program may write it.
  const std::string unterminated = "F:\\Raw";
  RegSetValueExA(key, valueName_.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(unterminated.data()),
                 static_cast<DWORD>(unterminated.size()));
  // The byte past kPathCapacity serves as a sentinel that a read must never reach.
  char path[kPathCapacity + 1];
  lstrcpyA(path, initialPath_.c_str());
  host_.readSavedPath(path);
  EXPECT_STREQ(path, "F:\\Raw");

  // Longer than a path: not taken, the path stays.
  const std::string huge(3000, 'h');
  RegSetValueExA(key, valueName_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(huge.c_str()),
                 static_cast<DWORD>(huge.size() + 1));
  RegCloseKey(key);
  path[kPathCapacity] = 'G';
  lstrcpyA(path, initialPath_.c_str());
  host_.readSavedPath(path);
  EXPECT_EQ(std::string(path), initialPath_);
  EXPECT_EQ(path[kPathCapacity], 'G');
}

}  // namespace
