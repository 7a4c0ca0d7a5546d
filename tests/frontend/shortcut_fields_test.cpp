/*
 * These tests cover the helpers that turn a Shortcut line's fields into link details. The first
 * letter of the folder field picks the special folder. The source field is split into program and
 * arguments, asking the host which prefix exists. The link folder and file paths are built within
 * kPathCapacity, and false is returned when a path would not fit.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_script_host.h"
#include "frontend/script_reader.h"
#include "frontend/shortcut_fields.h"

namespace {

TEST(ShortcutFields, FolderKindByFirstLetter) {
  // Only the first letter counts, case ignored: P gives programs, S the start menu, T startup.
  // Anything else, an empty field or a leading space gives the desktop.
  const std::pair<const char*, ShortcutFolder> cases[] = {
      {"P", kShortcutPrograms},   {"programs", kShortcutPrograms}, {"s", kShortcutStartMenu},
      {"Startup", kShortcutStartMenu}, {"t", kShortcutStartup},    {"T", kShortcutStartup},
      {"D", kShortcutDesktop},    {"x", kShortcutDesktop},        {"", kShortcutDesktop},
      {" P", kShortcutDesktop},
  };
  for (const auto& c : cases) EXPECT_EQ(shortcutFolderOf(c.first), c.second) << c.first;
}

struct SourceCase {
  const char* field;
  const char* source;
  const char* arguments;
};

TEST(ShortcutFields, SourceAndArguments) {
  FakeScriptHost host;
  // The fake host reports exactly these paths as existing.
  host.existing = {"bin\\app.exe", "my app.exe", "tool", "tool x", "a b"};
  const SourceCase cases[] = {
      {"bin\\app.exe", "bin\\app.exe", ""},
      {"bin\\app.exe   -x  y", "bin\\app.exe", "-x  y"},
      {"bin\\app.exe/x /y", "bin\\app.exe", "/x /y"},
      {"bin\\app.exe /x", "bin\\app.exe", "/x"},
      // The whole source exists: no split even though it has a space.
      {"my app.exe", "my app.exe", ""},
      {"my app.exe -q", "my app.exe", "-q"},
      // A later split point that works wins over an earlier one.
      {"tool x y", "tool x", "y"},
      {"a b c", "a b", "c"},
      // Nothing before any split point exists: the source stays whole.
      {"missing.exe -x", "missing.exe -x", ""},
      // Quoted: the text after the closing quote is the arguments as they are.
      {"\"C:\\My App\\app.exe\" -x y", "C:\\My App\\app.exe", " -x y"},
      {"\"C:\\My App\\app.exe\"", "C:\\My App\\app.exe", ""},
      {"\"unclosed app.exe -x", "unclosed app.exe -x", ""},
      {"", "", ""},
  };
  for (const SourceCase& c : cases) {
    char source[kScriptLineCapacity];
    char arguments[kScriptLineCapacity];
    splitShortcutSource(c.field, host, source, arguments);
    EXPECT_EQ(std::string(source), c.source) << c.field;
    EXPECT_EQ(std::string(arguments), c.arguments) << c.field;
  }
}

struct LinkCase {
  const char* special;
  const char* subfolder;
  const char* name;
  const char* source;
  const char* linkFile;
};

TEST(ShortcutFields, LinkFolderAndFile) {
  const LinkCase cases[] = {
      {"C:\\Users\\u\\Desktop", "", "", "bin\\app.exe", "C:\\Users\\u\\Desktop\\app.exe.lnk"},
      {"C:\\Users\\u\\Desktop\\", "", "My App", "bin\\app.exe", "C:\\Users\\u\\Desktop\\My App.lnk"},
      {"C:\\Menu", "Vendor\\App", "App", "app.exe", "C:\\Menu\\Vendor\\App\\App.lnk"},
      {"C:\\Menu", "Vendor\\", "App.LNK", "app.exe", "C:\\Menu\\Vendor\\App.LNK"},
      {"C:\\Menu", "", "sub\\Name", "app.exe", "C:\\Menu\\Name.lnk"},
      // The source as the script wrote it names the link, arguments and all.
      {"C:\\Menu", "", "", "app.exe -x", "C:\\Menu\\app.exe -x.lnk"},
      // No special folder: an empty link folder, the subfolder goes with it.
      {"", "Vendor", "", "app.exe", "app.exe.lnk"},
  };
  for (const LinkCase& c : cases) {
    char folder[kPathCapacity];
    char file[kPathCapacity];
    // The folder is the special folder plus the subfolder, ending in a backslash. The file takes
    // the last component of the name, or else of the source, and adds ".lnk" unless some case of
    // it is already there.
    ASSERT_TRUE(shortcutLinkFolder(c.special, c.subfolder, folder)) << c.special;
    ASSERT_TRUE(shortcutLinkFile(folder, c.name, c.source, file)) << c.special;
    EXPECT_EQ(std::string(file), c.linkFile);
  }
}

TEST(ShortcutFields, OverlongLinkPathsAreRefused) {
  char folder[kPathCapacity];
  char file[kPathCapacity];
  // kPathCapacity - 2 characters plus the backslash fill the buffer up to the terminator. Any
  // subfolder, or two more characters, no longer fit.
  const std::string special(kPathCapacity - 2, 'd');
  ASSERT_TRUE(shortcutLinkFolder(special.c_str(), "", folder));
  EXPECT_EQ(std::string(folder), special + "\\");
  EXPECT_FALSE(shortcutLinkFolder(special.c_str(), "x", folder));
  EXPECT_FALSE(shortcutLinkFolder((special + "dd").c_str(), "", folder));

  const std::string base(kPathCapacity - 10, 'f');
  // kPathCapacity - 10 characters plus "abcde" and ".lnk" leave room only for the terminator. Six
  // letters do not fit, and neither does a 3000-character name.
  ASSERT_TRUE(shortcutLinkFile(base.c_str(), "abcde", "", file));
  EXPECT_EQ(std::string(file), base + "abcde.lnk");
  EXPECT_FALSE(shortcutLinkFile(base.c_str(), "abcdef", "", file));
  const std::string longName(3000, 'n');
  EXPECT_FALSE(shortcutLinkFile("C:\\", longName.c_str(), "", file));
}

}  // namespace
