// What `vok a --acl --streams` reads besides a file's data: on Windows a
// self-relative security descriptor the stub can hand to SetFileSecurity,
// and the named streams only (never the file's own data); elsewhere
// nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/file_metadata.h"
#include "support/temp_folder.h"

namespace {

std::vector<WideChar> wide(const std::string& ascii) {
  std::vector<WideChar> units(ascii.begin(), ascii.end());
  units.push_back(0);
  return units;
}

void countStream(void* context, const WideChar*, uint64_t) { ++*static_cast<int*>(context); }

TEST(FileMetadata, DescriptorIsSelfRelativeAndPlainFilesHaveNoStreams) {
  TempFolder folder;
  const std::vector<WideChar> name = wide(folder.write("plain.txt", {'a', 'b'}));
  std::vector<uint8_t> buffer(16);
  uint32_t length = os::readSecurityDescriptor(name.data(), false, buffer.data(), 16);
  int streams = 0;
  const bool listed = os::listStreams(name.data(), countStream, &streams);
#ifdef _WIN32
  // Too small a buffer: the length needed comes back and nothing is written.
  ASSERT_GT(length, 16u);
  buffer.assign(length, 0);
  ASSERT_EQ(os::readSecurityDescriptor(name.data(), false, buffer.data(), length), length);
  EXPECT_EQ(buffer[0], 1);           // revision
  EXPECT_NE(buffer[3] & 0x80, 0);    // control: SE_SELF_RELATIVE
  if (listed) EXPECT_EQ(streams, 0);  // "::$DATA" is the file itself
#else
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(listed);
  EXPECT_EQ(streams, 0);
#endif
  const std::vector<WideChar> missing = wide(folder.path("missing.txt"));
  EXPECT_EQ(os::readSecurityDescriptor(missing.data(), false, buffer.data(), static_cast<uint32_t>(buffer.size())),
            0u);
}

}  // namespace
