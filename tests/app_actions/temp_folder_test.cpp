#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/installer.h"
#include "app/private_folder.h"
#include "app/script_host_win32.h"

namespace {

// A folder in the system's temporary folder that is the current directory,
// as the temporary extraction folder is at the end of a TempMode run.
class TempFolderRun : public testing::Test {
 protected:
  // Enters a folder that this process made for the run.
  void enterMade(const std::string& name) {
    enter(name);
    lstrcpynA(installer().session.tempFolder, folder_.c_str(), kPathCapacity);
  }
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
  enterMade("voksfx" + std::to_string(GetCurrentProcessId()));
  removeTempFolder();
  EXPECT_FALSE(folderExists());
  EXPECT_EQ(lstrcmpiA(currentFolder().c_str(), parent_.c_str()), 0) << currentFolder();
}

TEST_F(TempFolderRun, KeptWhenTheUserDeclined) {
  enterMade("VokSFX" + std::to_string(GetCurrentProcessId()));
  installer().session.tempDeclined = true;
  removeTempFolder();
  EXPECT_TRUE(folderExists());
  EXPECT_EQ(lstrcmpiA(currentFolder().c_str(), folder_.c_str()), 0);
}

// Only a folder named like the temporary extraction folders is removed: the
// current directory may be a destination of the user's.
TEST_F(TempFolderRun, OtherFoldersAreKept) {
  enterMade("Vok Installed " + std::to_string(GetCurrentProcessId()));
  removeTempFolder();
  EXPECT_TRUE(folderExists());
  EXPECT_EQ(lstrcmpiA(currentFolder().c_str(), folder_.c_str()), 0);
}

// A folder named like a temporary folder that this process did not make
// (someone prepared it, or another installer runs in it) is never removed.
TEST_F(TempFolderRun, FolderNotMadeByThisRunIsKept) {
  enter("VokSFX" + std::to_string(GetCurrentProcessId()));
  removeTempFolder();
  EXPECT_TRUE(folderExists());
  lstrcpynA(installer().session.tempFolder, (folder_ + "x").c_str(), kPathCapacity);
  removeTempFolder();
  EXPECT_TRUE(folderExists());
}

// A link inside the folder is removed itself: what it points to stays.
TEST_F(TempFolderRun, LinksInsideAreNotFollowed) {
  enterMade("VokSFX" + std::to_string(GetCurrentProcessId()));
  const std::string outside = parent_ + "\\vok-outside-" + std::to_string(GetCurrentProcessId());
  std::filesystem::create_directories(outside);
  std::ofstream(outside + "\\keep.txt") << "keep";
  const std::string link = folder_ + "\\app\\link";
  if (!CreateSymbolicLinkA(link.c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES ||
      (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    std::filesystem::remove_all(outside);
    GTEST_SKIP() << "no folder links here";
  }
  removeTempFolder();
  EXPECT_FALSE(folderExists());
  EXPECT_NE(GetFileAttributesA((outside + "\\keep.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  std::filesystem::remove_all(outside);
}

TEST(PrivateFolder, MadeOnlyWhenNew) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "VokSFXprivate" + std::to_string(GetCurrentProcessId());
  RemoveDirectoryA(folder.c_str());
  EXPECT_TRUE(createPrivateFolder(folder.c_str()));
  EXPECT_FALSE(createPrivateFolder(folder.c_str()));
  const std::string file = folder + "x";
  std::ofstream(file) << "file";
  EXPECT_FALSE(createPrivateFolder(file.c_str()));
  DeleteFileA(file.c_str());
  EXPECT_TRUE(deleteTreeWithoutLinks(folder.c_str()));
  EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
