// Names the script's actions form: registry value names of remembered
// destinations, and the test that recognises a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "common/types.h"
#include "frontend/saved_path_name.h"
#include "frontend/temp_folder_name.h"

namespace {

// Each backslash, forward slash or colon becomes one percent sign, so "C:\\" gives "C%%" and a
// leading "\\\\" gives "%%". A percent sign already in the path stays as written, and an empty
// path gives an empty name.
TEST(SavedPathName, SeparatorsAndColonsBecomePercent) {
  const char* cases[][2] = {
      {"C:\\Program Files\\Tools\\App", "C%%Program Files%Tools%App"},
      {"\\\\server\\share/app", "%%server%share%app"},
      {"App", "App"},
      {"", ""},
      {"100%", "100%"},
  };
  for (const auto& c : cases) {
    char out[kPathCapacity];
    savedPathValueName(c[0], out);
    EXPECT_EQ(std::string(out), c[1]) << c[0];
  }
  const std::string tooLong(3000, 'x');
  char out[kPathCapacity + 8];
  // The 'G' just past kPathCapacity shows whether the 3000-character path wrote beyond its
  // capacity. The expected name keeps kPathCapacity - 1 characters plus the terminator.
  out[kPathCapacity] = 'G';
  savedPathValueName(tooLong.c_str(), out);
  EXPECT_EQ(std::string(out), std::string(kPathCapacity - 1, 'x'));
  EXPECT_EQ(out[kPathCapacity], 'G');
}

// Only the last component decides. It must begin with VokSFX, in any case, with digits or nothing
// after it. A trailing backslash leaves an empty last component, so that path fails.
TEST(TempFolderName, OnlyTheLastComponentCounts) {
  const std::pair<const char*, bool> cases[] = {
      {"C:\\Temp\\VokSFX0", true},   {"C:\\Temp\\voksfx12", true}, {"C:\\Temp\\VOKSFX", true},
      {"C:\\VokSFX0\\sub", false},   {"C:\\Temp\\VokSF", false},   {"C:\\Temp\\xVokSFX0", false},
      {"C:\\", false},               {"VokSFX3", true},            {"", false},
      {"C:\\Temp\\VokSFX0\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isTempFolderPath(c.first), c.second) << c.first;
}

}  // namespace
