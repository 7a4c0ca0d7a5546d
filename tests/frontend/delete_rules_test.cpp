/*
 * Checks two rules used before deleting and replacing files: which destinations count as a drive
 * or share root, so a wildcard delete stops there, and how asideName builds a "name.N.tmp" name
 * inside a kPathCapacity buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/types.h"
#include "frontend/delete_rules.h"

namespace {

struct RootCase {
  const char* destination;
  const char* mask;
  bool root;
  bool stops;
};

// In this table a root destination stops the delete only when the mask holds "*" or "?", so "C:\\"
// with "old" is a root but does not stop; a destination that is not a root never stops.
TEST(DeleteRules, WildcardsStopAtDriveAndShareRoots) {
  const RootCase cases[] = {
      {"C:\\", "*", true, true},
      {"C:\\", "*.tmp", true, true},
      {"C:\\", "old?", true, true},
      {"C:\\", "old", true, false},
      {"C:\\App", "*", false, false},
      {"C:\\A", "*", false, false},
      {"\\\\server\\share", "*", true, true},
      {"\\\\server\\share\\", "*", true, true},
      {"\\\\server\\share\\app", "*", false, false},
      // A server without a share has no root part to compare with.
      {"\\\\server", "*", false, false},
      {"", "*", true, true},
      {"D:", "x", true, false},
      {"\\App\\Sub", "*", false, false},
      {"\\A", "*", true, true},
  };
  for (const RootCase& c : cases) {
    EXPECT_EQ(isRootFolder(c.destination), c.root) << c.destination;
    EXPECT_EQ(deleteStopsAtRoot(c.destination, c.mask), c.stops) << c.destination << " " << c.mask;
  }
}

TEST(DeleteRules, AsideNames) {
  char out[kPathCapacity];
  ASSERT_TRUE(asideName("C:\\App\\app.dll", 0, out));
  EXPECT_EQ(std::string(out), "C:\\App\\app.dll.0.tmp");
  ASSERT_TRUE(asideName("app.dll", 12, out));
  EXPECT_EQ(std::string(out), "app.dll.12.tmp");
  ASSERT_TRUE(asideName("a", 2147483647, out));
  EXPECT_EQ(std::string(out), "a.2147483647.tmp");

  // The longest name that still takes every number fits; a longer one is
  // refused rather than cut.
  const std::string longest(kPathCapacity - 16, 'n');
  // The suffix ".2147483647.tmp" is 15 characters, so kPathCapacity - 16 name characters plus the
  // suffix and the terminator fill the buffer exactly; one more character leaves no room for the
  // terminator.
  ASSERT_TRUE(asideName(longest.c_str(), 2147483647, out));
  EXPECT_EQ(std::string(out), longest + ".2147483647.tmp");
  const std::string tooLong(kPathCapacity - 15, 'n');
  EXPECT_FALSE(asideName(tooLong.c_str(), 0, out));
  EXPECT_FALSE(asideName("a", -1, out));
}

}  // namespace
