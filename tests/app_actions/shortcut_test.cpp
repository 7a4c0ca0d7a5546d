#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/script_host_win32.h"
#include "destination_folder.h"

namespace {

std::string specialFolder(int csidl) {
  char path[MAX_PATH];
  // FALSE asks the shell not to create a missing folder; an empty string tells the caller the
  // folder is unknown.
  if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return std::string();
  return path;
}

// What a link file holds, read back through the shell link object.
struct LinkContents {
  bool loaded = false;
  std::string target, arguments, workingFolder, description, icon;
  // loaded stays false and iconIndex stays -1 when the link file cannot be loaded, so a test can
  // tell a missing link from empty fields.
  int iconIndex = -1;
};

LinkContents readLink(const std::string& file) {
  LinkContents contents;
  // Each read initialises COM and balances it with CoUninitialize before returning.
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                       reinterpret_cast<void**>(&link)) == S_OK) {
    IPersistFile* persist = nullptr;
    if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)) == S_OK) {
      const std::wstring wide(file.begin(), file.end());
      if (persist->Load(wide.c_str(), STGM_READ) == S_OK) {
        contents.loaded = true;
        char text[MAX_PATH * 4];
        // SLGP_RAWPATH returns the stored target without expanding environment variables. A getter
        // that fails leaves its field empty.
        if (link->GetPath(text, sizeof(text), nullptr, SLGP_RAWPATH) == S_OK) contents.target = text;
        if (link->GetArguments(text, sizeof(text)) == S_OK) contents.arguments = text;
        if (link->GetWorkingDirectory(text, sizeof(text)) == S_OK) contents.workingFolder = text;
        if (link->GetDescription(text, sizeof(text)) == S_OK) contents.description = text;
        if (link->GetIconLocation(text, sizeof(text), &contents.iconIndex) == S_OK) contents.icon = text;
      }
      persist->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return contents;
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Shortcut : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps link names in the shared folders apart from those of other runs.
    unique_ = "Vok Test " + std::to_string(GetCurrentProcessId());
    // "MZ" is enough content for the targets to exist as files.
    destination_.write("bin\\app.exe", "MZ");
    destination_.write("tool.exe", "MZ");
  }
  void TearDown() override {
    std::error_code ignored;
    for (const std::string& path : made_) std::filesystem::remove_all(path, ignored);
  }
  // The link file or folder is removed when the test ends.
  std::string made(const std::string& path) {
    made_.push_back(path);
    return path;
  }
  void create(const char* kind, const char* source, const char* subfolder, const char* description, const char* name,
              const char* icon) {
    const char* fields[6] = {kind, source, subfolder, description, name, icon};
    host_.createShortcut(fields);
  }

  DestinationFolder destination_;
  std::string unique_;
  std::vector<std::string> made_;
  Win32ScriptHost host_;
};

TEST_F(Shortcut, DesktopLinkNamedAfterTheSource) {
  const std::string desktop = specialFolder(CSIDL_DESKTOPDIRECTORY);
  ASSERT_FALSE(desktop.empty());
  // The source's own name names the link: give the program a unique one.
  destination_.write("bin\\" + unique_ + ".exe", "MZ");
  const std::string source = "bin\\" + unique_ + ".exe";
  // With an empty name field, the link takes the source's file name, extension included, plus
  // ".lnk". For process 1234 that is "Vok Test 1234.exe.lnk".
  const std::string link = made(desktop + "\\" + unique_ + ".exe.lnk");
  create("d", source.c_str(), "", "", "", "");
  ASSERT_TRUE(fileExists(link)) << link;
  const LinkContents contents = readLink(link);
  ASSERT_TRUE(contents.loaded);
  EXPECT_EQ(lstrcmpiA(contents.target.c_str(), destination_.path(source).c_str()), 0) << contents.target;
  // The working folder is the folder of the source, here bin under the destination.
  EXPECT_EQ(lstrcmpiA(contents.workingFolder.c_str(), destination_.path("bin").c_str()), 0) << contents.workingFolder;
  EXPECT_EQ(contents.arguments, "");
  EXPECT_EQ(contents.description, "");
}

TEST_F(Shortcut, ProgramsMenuSubfolderWithNameDescriptionIconAndArguments) {
  const std::string programs = specialFolder(CSIDL_PROGRAMS);
  ASSERT_FALSE(programs.empty());
  // Only the top folder is recorded, because removing it also removes Tools and the link inside.
  const std::string folder = made(programs + "\\" + unique_);
  const std::string subfolder = unique_ + "\\Tools";
  create("P", "bin\\app.exe -x /y", subfolder.c_str(), "Runs the app", "The App", "bin\\app.exe");
  const std::string link = folder + "\\Tools\\The App.lnk";
  ASSERT_TRUE(fileExists(link)) << link;
  const LinkContents contents = readLink(link);
  ASSERT_TRUE(contents.loaded);
  EXPECT_EQ(lstrcmpiA(contents.target.c_str(), destination_.path("bin\\app.exe").c_str()), 0) << contents.target;
  // Unquoted, the source splits at its first space: the target is bin\app.exe and the arguments
  // are "-x /y" without the leading space. The icon keeps its relative text, with index 0.
  EXPECT_EQ(contents.arguments, "-x /y");
  EXPECT_EQ(contents.description, "Runs the app");
  EXPECT_EQ(contents.icon, "bin\\app.exe");
  EXPECT_EQ(contents.iconIndex, 0);
}

struct KindCase {
  const char* kind;
  int csidl;
};

// The first letter of the folder kind picks the special folder; a quoted
// source keeps the text after its closing quote as the arguments.
TEST_F(Shortcut, FolderKindsAndQuotedSource) {
  const KindCase cases[] = {{"start", CSIDL_STARTMENU}, {"t", CSIDL_STARTUP}, {"desktop", CSIDL_DESKTOPDIRECTORY}};
  for (const KindCase& c : cases) {
    const std::string folder = specialFolder(c.csidl);
    ASSERT_FALSE(folder.empty()) << c.kind;
    // The given name already ends in ".LNK", and the expected link file has no second extension
    // added.
    const std::string name = unique_ + " " + c.kind + ".LNK";
    const std::string link = made(folder + "\\" + name);
    create(c.kind, "\"tool.exe\" --go now", "", "", name.c_str(), "");
    ASSERT_TRUE(fileExists(link)) << link;
    const LinkContents contents = readLink(link);
    EXPECT_EQ(lstrcmpiA(contents.target.c_str(), destination_.path("tool.exe").c_str()), 0) << contents.target;
    // Unlike the unquoted case, the space after the closing quote stays in the arguments.
    EXPECT_EQ(contents.arguments, " --go now");
    EXPECT_EQ(lstrcmpiA(contents.workingFolder.c_str(), destination_.path().c_str()), 0) << contents.workingFolder;
  }
}

TEST_F(Shortcut, OverlongSourceMakesNoLink) {
  const std::string desktop = specialFolder(CSIDL_DESKTOPDIRECTORY);
  const std::string name = unique_ + " long";
  const std::string link = made(desktop + "\\" + name + ".lnk");
  // 3000 characters cannot fit a path, so no link may appear under the given name.
  const std::string source = std::string(3000, 'a') + ".exe";
  create("d", source.c_str(), "", "", name.c_str(), "");
  EXPECT_FALSE(fileExists(link));
}

}  // namespace
