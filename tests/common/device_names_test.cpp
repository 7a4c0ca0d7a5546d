#include "common/device_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Both forms of a name: the 16-bit one decoded from the UTF-8 text (the
// superscript digits are the only characters above ASCII here).
std::u16string wideOf(const std::string& text) {
  std::u16string result;
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC2 && i + 1 < text.size()) {
      result += static_cast<char16_t>(static_cast<unsigned char>(text[++i]));
    } else {
      result += static_cast<char16_t>(c);
    }
  }
  return result;
}

std::string utf8Of(const std::u16string& text) {
  std::string result;
  for (char16_t c : text) {
    if (c >= 0x80) result += '\xC2';
    result += static_cast<char>(c);
  }
  return result;
}

TEST(DeviceNames, WhichComponentsWindowsOpensAsDevices) {
  struct Case {
    const char* name;
    bool device;
  };
  const Case cases[] = {
      {"CON", true},        {"con", true},          {"Prn", true},          {"aux", true},
      {"NUL", true},        {"aux.c", true},        {"nul.txt", true},      {"NUL.tar.gz", true},
      {"com1", true},       {"COM9.log", true},     {"lpt1", true},         {"LPT9.x", true},
      {"con .txt", true},   {"nul  ", true},        {"aux.", true},         {"prn...", true},
      {"aux. .c", true},    {"nul:", true},         {"COM\xC2\xB9", true},  {"lpt\xC2\xB3.txt", true},
      {"COM\xC2\xB2 ", true},
      // Not devices: other lengths, other digits, a character before the
      // name or between it and the extension, a leading space.
      {"", false},          {"co", false},          {"conx", false},        {"console", false},
      {"auxiliary.c", false}, {"nul_.txt", false},  {"com0", false},        {"lpt10", false},
      {"COM", false},       {"comA", false},        {" con", false},        {"_aux.c", false},
      {".con", false},      {"my.aux", false},      {"con_x.txt", false},   {"COM\xC2\xB4", false},
      {"lpt1x", false},     {"a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isDeviceName(c.name), c.device) << c.name;
    const std::u16string wide = wideOf(c.name);
    EXPECT_EQ(isDeviceName(reinterpret_cast<const WideChar*>(wide.c_str())), c.device) << c.name;
  }
}

TEST(DeviceNames, EveryDeviceComponentOfAPathGetsAnUnderscore) {
  struct Case {
    const char* path;
    const char* renamed;  // null: unchanged
  };
  const Case cases[] = {
      {"aux.c", "_aux.c"},
      {"src\\aux.c", "src\\_aux.c"},
      {"CON\\nul.txt", "_CON\\_nul.txt"},
      {"lib/com1/LPT2 .log", "lib/_com1/_LPT2 .log"},
      {"a\\\\con", "a\\\\_con"},
      {"docs\\console.txt", nullptr},
      {"auxiliary\\data", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char path[kPathCapacity];
    std::snprintf(path, sizeof(path), "%s", c.path);
    EXPECT_EQ(renameDeviceComponents(path), c.renamed != nullptr) << c.path;
    EXPECT_STREQ(path, c.renamed != nullptr ? c.renamed : c.path);

    std::u16string wide = wideOf(c.path);
    wide.resize(kPathCapacity);
    WideChar* units = reinterpret_cast<WideChar*>(&wide[0]);
    EXPECT_EQ(renameDeviceComponents(units), c.renamed != nullptr) << c.path;
    EXPECT_EQ(utf8Of(std::u16string(wide.c_str())), c.renamed != nullptr ? c.renamed : c.path);
  }
}

// A path that has no room for one more character still loses its device
// name: the first character is replaced and the text stays within its
// buffer.
TEST(DeviceNames, AFullPathHasTheFirstCharacterReplaced) {
  std::string full(kPathCapacity - 1 - 6, 'd');
  full += "\\aux.c";
  char path[kPathCapacity];
  std::snprintf(path, sizeof(path), "%s", full.c_str());
  EXPECT_TRUE(renameDeviceComponents(path));
  EXPECT_EQ(std::string(path), std::string(kPathCapacity - 1 - 6, 'd') + "\\_ux.c");

  std::string roomy(kPathCapacity - 2 - 6, 'd');
  roomy += "\\aux.c";
  std::snprintf(path, sizeof(path), "%s", roomy.c_str());
  EXPECT_TRUE(renameDeviceComponents(path));
  EXPECT_EQ(std::string(path), std::string(kPathCapacity - 2 - 6, 'd') + "\\_aux.c");
}

}  // namespace
