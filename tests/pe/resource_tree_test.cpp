// The resource tree of a program: what is written reads back the same, and
// a damaged tree is refused instead of read outside the section.
#include <gtest/gtest.h>

#include <algorithm>

#include "pe/resource_tree.h"

namespace {

Resource make(ResourceKey type, ResourceKey name, uint16_t language, const std::string& content) {
  Resource resource;
  resource.type = type;
  resource.name = name;
  resource.language = language;
  // A code page of 1252 goes with any nonzero language and 0 with the neutral one, so both values
  // must survive a round trip.
  resource.codePage = language == 0 ? 0 : 1252;
  resource.data.assign(content.begin(), content.end());
  return resource;
}

// Builds a named key by widening each ASCII character to one UTF-16 unit.
ResourceKey named(const char* text) {
  ResourceKey key;
  key.isNumber = false;
  for (const char* c = text; *c; c++) key.text += static_cast<char16_t>(*c);
  return key;
}

// One sorted line per resource, so that two trees compare equal whatever their order.
std::vector<std::string> describe(const std::vector<Resource>& resources) {
  std::vector<std::string> out;
  for (const Resource& r : resources) {
    std::string line = r.type.isNumber ? std::to_string(r.type.number) : std::string(r.type.text.begin(), r.type.text.end());
    line += "/" + (r.name.isNumber ? std::to_string(r.name.number) : std::string(r.name.text.begin(), r.name.text.end()));
    line += "/" + std::to_string(r.language) + "/" + std::to_string(r.codePage) + "=";
    line += std::string(r.data.begin(), r.data.end());
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ResourceTree, WhatIsWrittenReadsBackAtTheSectionsAddress) {
  ResourceTree tree;
  tree.add(make(ResourceKey::id(kResourceIconGroup), ResourceKey::id(100), 1033, "group"));
  tree.add(make(ResourceKey::id(kResourceIcon), ResourceKey::id(2), 1033, "second image"));
  tree.add(make(ResourceKey::id(kResourceIcon), ResourceKey::id(1), 1033, "first"));
  tree.add(make(ResourceKey::id(5), named("STARTDLG"), 1033, "dialog"));
  tree.add(make(ResourceKey::id(5), named("RTL"), 0, "rtl"));
  tree.add(make(ResourceKey::id(5), named("STARTDLG"), 1031, "Dialog"));
  tree.add(make(named("CUSTOM"), ResourceKey::id(7), 0, ""));
  // Two addresses, because the data entries hold addresses that include the section's own rva.
  for (uint32_t rva : {0x1000u, 0x2B000u}) {
    const Bytes section = tree.write(rva);
    ResourceTree back;
    std::string error;
    ASSERT_TRUE(back.read(section, rva, error)) << error;
    EXPECT_EQ(describe(back.resources()), describe(tree.resources()));
    // Read at another address the data would lie outside the section.
    EXPECT_FALSE(back.read(section, rva + 0x10000, error));
  }
}

TEST(ResourceTree, EntriesAreSortedNamesFirstThenNumbers) {
  ResourceTree tree;
  tree.add(make(ResourceKey::id(24), ResourceKey::id(1), 1033, "m"));
  tree.add(make(ResourceKey::id(3), ResourceKey::id(9), 1033, "i"));
  tree.add(make(named("ZED"), ResourceKey::id(1), 0, "z"));
  tree.add(make(named("ABC"), ResourceKey::id(1), 0, "a"));
  const Bytes section = tree.write(0x1000);
  // The root: two named entries, then two numbered ones in rising order.
  EXPECT_EQ(readWord(section, 12), 2);
  EXPECT_EQ(readWord(section, 14), 2);
  // A named entry's field has its top bit set, and the low 31 bits are the offset of a
  // length-prefixed UTF-16 string, narrowed here.
  auto textAt = [&](uint32_t field) {
    const size_t at = field & 0x7FFFFFFF;
    std::string text;
    for (size_t i = 0; i < readWord(section, at); i++) text += static_cast<char>(readWord(section, at + 2 + 2 * i));
    return text;
  };
  EXPECT_EQ(textAt(readDword(section, 16)), "ABC");
  EXPECT_EQ(textAt(readDword(section, 24)), "ZED");
  // The numbered entries hold their ids at 32 and 40, after the two named ones.
  EXPECT_EQ(readDword(section, 32), 3u);
  EXPECT_EQ(readDword(section, 40), 24u);
}

struct Damage {
  const char* name;
  size_t at;      // offset in the written section
  uint32_t value;  // written there as a 32-bit value
};

class DamagedTree : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTree, IsRefused) {
  ResourceTree tree;
  tree.add(make(ResourceKey::id(3), ResourceKey::id(1), 1033, "image"));
  Bytes section = tree.write(0x1000);
  // Layout of one resource: root (16 + 8), type directory (16 + 8), name
  // directory (16 + 8), the data entry at 72, the data at 88.
  const Damage& damage = GetParam();
  // SIZE_MAX marks truncation; value is then the new section size.
  if (damage.at == SIZE_MAX) {
    section.resize(damage.value);
  } else {
    writeDword(section, damage.at, damage.value);
  }
  ResourceTree back;
  std::string error;
  EXPECT_FALSE(back.read(section, 0x1000, error));
  // Every kind of damage must give this same message.
  EXPECT_EQ(error, "the resource section is damaged");
}

// Offset 20 is the root entry's pointer and 44 the type entry's. 68 is the name entry's pointer,
// 72 and 76 are the data address and size, and 40 is the type entry's id. The dword at 12 sets no
// named entries and 0xFFFF numbered ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTree,
    testing::Values(Damage{"Truncated", SIZE_MAX, 20}, Damage{"ManyEntries", 12, 0xFFFF0000u},
                    Damage{"TypeNotADirectory", 20, 24}, Damage{"TypeDirectoryOutside", 20, 0x80001000u},
                    Damage{"NameBackToTheRoot", 44, 0x80000000u}, Damage{"LanguageIsADirectory", 68, 0x80000000u},
                    Damage{"DataEntryOutside", 68, 0x7FFF0}, Damage{"DataBelowTheSection", 72, 0x800},
                    Damage{"DataPastTheEnd", 76, 0x10000}, Damage{"NameTextOutside", 40, 0x80007FF0u}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
