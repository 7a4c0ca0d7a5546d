// The permissions an extracted file ends with: those its folder gives a new
// file (the umask, or the folder's default access list), or an overwritten
// file's own, with the read-only attribute applied. A file the extraction
// creates without looking first has them known from the first new file of
// its folder; every way of creating must end the same.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/disk_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A default access list in the system's stored form: owner, group, others.
std::vector<uint8_t> defaultAccessList(int owner, int group, int others) {
  std::vector<uint8_t> value = {2, 0, 0, 0};  // version
  const int entries[3][2] = {{0x01, owner}, {0x04, group}, {0x20, others}};
  for (const auto& entry : entries) {
    const uint8_t bytes[8] = {static_cast<uint8_t>(entry[0]), 0, static_cast<uint8_t>(entry[1]), 0,
                              0xFF, 0xFF, 0xFF, 0xFF};
    value.insert(value.end(), bytes, bytes + 8);
  }
  return value;
}

// The extraction's setting for one case: the test folder current, links
// confined (which starts without a kept folder), the umask given; all
// restored afterwards.
class ExtractionSetting {
 public:
  ExtractionSetting(const fs::path& folder, mode_t mask) : previous_(fs::current_path()), mask_(umask(mask)) {
    fs::current_path(folder);
    os::followLinksUnderCurrentFolder(false);
  }
  ~ExtractionSetting() {
    os::followLinksUnderCurrentFolder(true);
    umask(mask_);
    fs::current_path(previous_);
  }

 private:
  fs::path previous_;
  mode_t mask_;
};

class DiskFileModes : public TempFolderTest {};

enum Creation {
  kFirstInFolder,   // createIfAbsent, the first new file of its folder
  kLaterInFolder,   // createIfAbsent after another new file of the folder
  kInCurrentFolder, // createIfAbsent of a name without a folder
  kBeside,          // createNew, as a replacement is made beside the file it replaces
  kOverwritten,     // create over an existing file of mode `existing`
};

TEST_F(DiskFileModes, EveryWayOfCreatingEndsWithTheSameModes) {
  struct Case {
    const char* title;
    Creation creation;
    mode_t mask;
    bool accessList;  // the folder has a default access list: owner r, group r, others none
    mode_t existing;
    uint32_t attributes;
    mode_t expected;
  };
  const Case cases[] = {
      {"first, umask 022", kFirstInFolder, 022, false, 0, 0x20, 0644},
      {"first, umask 022, read-only", kFirstInFolder, 022, false, 0, 0x21, 0444},
      {"later, umask 022", kLaterInFolder, 022, false, 0, 0x20, 0644},
      {"later, umask 022, read-only", kLaterInFolder, 022, false, 0, 0x01, 0444},
      {"later, umask 002", kLaterInFolder, 002, false, 0, 0x20, 0664},
      {"later, umask 077", kLaterInFolder, 077, false, 0, 0x20, 0600},
      {"later, umask 077, read-only", kLaterInFolder, 077, false, 0, 0x21, 0400},
      {"later, umask without the owner's write", kLaterInFolder, 0277, false, 0, 0x20, 0600},
      {"later, umask without the owner's write, read-only", kLaterInFolder, 0277, false, 0, 0x21, 0400},
      {"first, access list", kFirstInFolder, 022, true, 0, 0x20, 0640},
      {"later, access list", kLaterInFolder, 077, true, 0, 0x20, 0640},
      {"later, access list, read-only", kLaterInFolder, 022, true, 0, 0x21, 0440},
      {"current folder, umask 027", kInCurrentFolder, 027, false, 0, 0x20, 0640},
      {"current folder, read-only", kInCurrentFolder, 022, false, 0, 0x21, 0444},
      {"beside, umask 022", kBeside, 022, false, 0, 0x20, 0644},
      {"beside, access list, read-only", kBeside, 022, true, 0, 0x21, 0440},
      {"overwritten 0750", kOverwritten, 022, false, 0750, 0x20, 0750},
      {"overwritten 0750, read-only", kOverwritten, 022, false, 0750, 0x21, 0550},
      {"overwritten read-only 0500", kOverwritten, 022, false, 0500, 0x20, 0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const fs::path folder = base_ / "sub";
    fs::remove_all(folder);
    fs::remove(base_ / "name");
    fs::create_directories(folder);
    if (c.accessList) {
      const std::vector<uint8_t> list = defaultAccessList(4, 4, 0);
      if (setxattr(folder.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0) {
        std::printf("skipped: %s (no access lists here)\n", c.title);
        continue;
      }
    }
    const char* name = c.creation == kInCurrentFolder ? "name" : "sub\\name";
    if (c.creation == kOverwritten) {
      writeFile("sub/name", "old contents");
      fs::permissions(folder / "name", static_cast<fs::perms>(c.existing));
    }
    {
      ExtractionSetting setting(base_, c.mask);
      if (c.creation == kLaterInFolder) {
        DiskFile first;
        ASSERT_TRUE(first.createIfAbsent("sub\\first", nullptr));
        EXPECT_TRUE(first.closeWithAttributes(0x20));
      }
      DiskFile file;
      if (c.creation == kBeside) ASSERT_TRUE(file.createNew(name, nullptr));
      else if (c.creation == kOverwritten) ASSERT_TRUE(file.create(name, nullptr));
      else ASSERT_TRUE(file.createIfAbsent(name, nullptr));
      file.write("data", 4);
      EXPECT_TRUE(file.closeWithAttributes(c.attributes));
    }
    struct stat info;
    ASSERT_EQ(stat((base_ / (c.creation == kInCurrentFolder ? "name" : "sub/name")).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << (info.st_mode & 07777) << " instead of "
                                                  << c.expected;
    EXPECT_EQ(info.st_size, 4);
  }
}

}  // namespace

#endif
