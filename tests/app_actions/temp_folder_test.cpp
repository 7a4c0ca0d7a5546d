#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/installer.h"
#include "app/script_host_win32.h"

namespace {

// A folder in the system's temporary folder that is the current directory,
// as the temporary extraction folder is at the end of a TempMode run.
class TempFolderRun : public testing::Test {
 protected:
  void enter(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    parent_ = temp;
    if (parent_.back() == '\\') parent_.pop_back();
    folder_ = parent_ + "\\" + name;
    std::filesystem::create_directories(folder_ + "\\app\\deep");
    std::ofstream(folder_ + "\\app\\deep\\file.txt") << "x";
    std::ofstream(folder_ + "\\setup.exe") << "MZ";
    GetCurrentDirectoryA(MAX_PATH, previous_);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    resetSession(installer().session);
  }
  bool folderExists() const { return GetFileAttributesA(folder_.c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::string currentFolder() const {
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    return current;
  }

  std::string parent_;
  std::string folder_;
  char previous_[MAX_PATH];
};

TEST_F(TempFolderRun, RemovedWithEverythingInIt) {
  enter("voksfx" + std::to_string(GetCurrentProcessId()));
  removeTempFolder();
  EXPECT_FALSE(folderExists());
  EXPECT_EQ(lstrcmpiA(currentFolder().c_str(), parent_.c_str()), 0) << currentFolder();
}

TEST_F(TempFolderRun, KeptWhenTheUserDeclined) {
  enter("VokSFX" + std::to_string(GetCurrentProcessId()));
  installer().session.tempDeclined = true;
  removeTempFolder();
  EXPECT_TRUE(folderExists());
  EXPECT_EQ(lstrcmpiA(currentFolder().c_str(), folder_.c_str()), 0);
}

// Only a folder named like the temporary extraction folders is removed: the
// current directory may be a destination of the user's.
TEST_F(TempFolderRun, OtherFoldersAreKept) {
  enter("Vok Installed " + std::to_string(GetCurrentProcessId()));
  removeTempFolder();
  EXPECT_TRUE(folderExists());
  EXPECT_EQ(lstrcmpiA(currentFolder().c_str(), folder_.c_str()), 0);
}

}  // namespace
