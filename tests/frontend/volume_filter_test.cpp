/*
 * Checks buildVolumeFilter, which fills a caller's buffer with a NUL-separated list of description
 * and pattern entries, closed by one extra NUL, and returns the list's length. The first test
 * decodes each list with entriesOf and compares it per volume name. The second surrounds the
 * buffer with sentinel bytes, to see that a list too long for its capacity comes back as length 0
 * and nothing is written past the capacity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/volume_filter.h"

namespace {

// The NUL-separated entries of a filter list, up to its final extra NUL.
std::vector<std::string> entriesOf(const char* list, int length) {
  std::vector<std::string> entries;
  int position = 0;
  while (position < length && list[position] != 0) {
    entries.emplace_back(list + position);
    // Each entry's length plus its NUL steps to the next entry; a NUL where an entry would start
    // is the final terminator.
    position += static_cast<int>(entries.back().size()) + 1;
  }
  // For entries "a" and "b" the bytes are a\0b\0\0, length 5: the loop stops at position 4, one
  // short of the length.
  EXPECT_EQ(position + 1, length) << "the list ends with one extra NUL";
  return entries;
}

TEST(VolumeFilterTest, TheVolumesOwnNameComesFirstThenAllFiles) {
  struct Case {
    const char* volumeName;
    std::vector<std::string> entries;
  };
  // Prefixes with backslash, slash or a drive colon are dropped, and the bare name is both
  // description and pattern; a name ending in a separator gives no entry.
  const Case cases[] = {
      {"C:\\setup\\disk\\app.part2.exe", {"app.part2.exe", "app.part2.exe", "All files", "*"}},
      {"sub/app.v01", {"app.v01", "app.v01", "All files", "*"}},
      {"D:app.v02", {"app.v02", "app.v02", "All files", "*"}},
      {"app.part3.exe", {"app.part3.exe", "app.part3.exe", "All files", "*"}},
      // No name: only all files.
      {"", {"All files", "*"}},
      {nullptr, {"All files", "*"}},
      {"C:\\setup\\", {"All files", "*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volumeName != nullptr ? c.volumeName : "(null)");
    char list[4096];
    const int length = buildVolumeFilter(c.volumeName, "All files", list, sizeof(list));
    EXPECT_EQ(entriesOf(list, length), c.entries);
  }
}

TEST(VolumeFilterTest, ListThatDoesNotFitIsEmptyAndNothingIsWrittenPastTheBuffer) {
  // "a.v01" twice, "All" and "*" with their NULs and the final one: 19 bytes.
  for (int capacity = 0; capacity <= 19; capacity++) {
    SCOPED_TRACE(capacity);
    // Eight '#' bytes past the capacity catch any write beyond it.
    std::vector<char> buffer(static_cast<size_t>(capacity) + 8, '#');
    const int length = buildVolumeFilter("x\\a.v01", "All", buffer.data(), capacity);
    for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); i++) ASSERT_EQ(buffer[i], '#');
    if (capacity == 19) {
      EXPECT_EQ(length, 19);
      EXPECT_EQ(entriesOf(buffer.data(), length), (std::vector<std::string>{"a.v01", "a.v01", "All", "*"}));
    } else {
      EXPECT_EQ(length, 0);
      // Where two bytes fit, a refused list still starts with two NULs, which reads as an empty
      // list.
      if (capacity >= 2) EXPECT_EQ(std::string(buffer.data(), 2), std::string("\0\0", 2));
    }
  }
}

}  // namespace
