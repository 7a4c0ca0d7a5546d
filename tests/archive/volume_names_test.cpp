// Next-volume names in both schemes and the position of the volume number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/volume_names.h"
#include "common/types.h"

namespace {

std::string nextName(const std::string& name, bool oldScheme) {
  char buffer[kPathCapacity] = {};
  std::strncpy(buffer, name.c_str(), kPathCapacity - 1);
  makeNextVolumeName(buffer, oldScheme);
  return buffer;
}

struct NameCase {
  const char* name;
  bool oldScheme;
  const char* next;
};

TEST(VolumeNames, NextNameInBothSchemes) {
  const NameCase cases[] = {
      // New scheme: the number inside the name.
      {"name.part1.vok", false, "name.part2.vok"},
      {"name.part9.vok", false, "name.part10.vok"},
      {"name.part09.vok", false, "name.part10.vok"},
      {"name.part99.vok", false, "name.part100.vok"},
      {"arc.vol3.part12.vok", false, "arc.vol3.part13.vok"},
      {"name.part1.exe", false, "name.part2.vok"},
      {"name.part1.SFX", false, "name.part2.vok"},
      {"pack.p1v2.vok", false, "pack.p2v2.vok"},
      {"name2.vok", false, "name3.vok"},
      {"dir.7\\name.part1.vok", false, "dir.7\\name.part2.vok"},
      {"9.vok", false, "10.vok"},
      {"name.part1.dat", false, "name.part2.dat"},
      // Old scheme: the number in the extension.
      {"name.vok", true, "name.v00"},
      {"name.v00", true, "name.v01"},
      {"name.v09", true, "name.v10"},
      {"name.v99", true, "name.w00"},
      {"name.999", true, "name.A00"},
      {"name.v0", true, "name.v00"},
      {"name.v1x", true, "name.v00"},
      {"name.v123", true, "name.v133"},
      {"name", true, "name.v00"},
      {"name.", true, "name.v00"},
      {"name.exe", true, "name.v00"},
      {"name.Exe", true, "name.v00"},
      {"dir.old\\name", true, "dir.old\\name.v00"},
      {"name.part1.vok", true, "name.part1.v00"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(nextName(c.name, c.oldScheme), c.next) << c.name;
}

TEST(VolumeNames, VolumeNumberPosition) {
  const struct {
    const char* name;
    int position;  // -1: the first character
  } cases[] = {
      {"name.part12.vok", 10}, {"pack.p1v2.vok", 6}, {"name2.vok", 4},   {"name.vok", -1},
      {"", -1},                {"7", 0},             {"a1b2", 3},        {"x.a1b2", 3},
      {"12.34.vok", 4},        {"ab.c1.d2", 7},
  };
  for (const auto& c : cases) {
    const char* found = findVolumeNumber(c.name);
    EXPECT_EQ(found - c.name, c.position < 0 ? 0 : c.position) << c.name;
  }
}

TEST(VolumeNames, LongNamesStayInTheirBuffer) {
  // A name at the buffer's limit: the carry that needs one more character
  // drops the last one rather than writing past the end.
  std::string name(kPathCapacity - 1 - 9, 'a');
  name += "99.part.x";
  ASSERT_EQ(static_cast<int>(name.size()), kPathCapacity - 1);
  char buffer[kPathCapacity + 8];
  std::memset(buffer, 0x5A, sizeof(buffer));
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  makeNextVolumeName(buffer, false);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kPathCapacity - 1));
  EXPECT_EQ(std::string(buffer).substr(kPathCapacity - 1 - 9, 10), "100.part.");
  for (int i = kPathCapacity; i < kPathCapacity + 8; i++) EXPECT_EQ(buffer[i], 0x5A);

  // No room for an extension at all: the name is left as it was.
  std::string full(kPathCapacity - 1, 'b');
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  makeNextVolumeName(buffer, true);
  EXPECT_EQ(std::string(buffer), full);
}

}  // namespace
