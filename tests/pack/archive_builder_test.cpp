// The shared test helper builds what its description promises.
#include <gtest/gtest.h>

#include "support/archive_builder.h"

namespace {

TEST(ArchiveBuilder, StoredArchiveLayout) {
  std::vector<uint8_t> archive = storedArchive({{"docs/", ""}, {"docs\\a.txt", "hello"}}, "Title=x", 100);
  // 100 prefix bytes, marker, main 13, CMT 32+3+7, folder 32+4, file 32+10+5, end 7.
  EXPECT_EQ(archive.size(), 100u + 7 + 13 + 42 + 36 + 47 + 7);
  EXPECT_EQ(archive[100], 'V');
  EXPECT_EQ(archive[100 + 7 + 13 + 2], kBlockSub);
  EXPECT_EQ(archive[100 + 7 + 13 + 42 + 2], kBlockFile);
  EXPECT_EQ(archive[100 + 7 + 13 + 42 + 3] & 0xE0, 0xE0);
  EXPECT_EQ(archive[archive.size() - 5], kBlockEnd);
}

}  // namespace
