#include "common/secrets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/error_state.h"
#include "support/recording_front_end.h"

namespace {

bool allZero(const char* bytes, size_t size) {
  for (size_t i = 0; i < size; i++)
    if (bytes[i] != 0) return false;
  return true;
}

// Regions are linked and unlinked in any order; only the linked ones are
// wiped, and holding a region twice links it once.
TEST(Secrets, WipesExactlyTheRegionsStillHeld) {
  char first[8] = "first", second[8] = "second", third[8] = "third", dropped[8] = "dropped";
  SecretRegion a = {}, b = {}, c = {}, d = {};
  holdSecret(&a, first, sizeof(first));
  holdSecret(&d, dropped, sizeof(dropped));
  holdSecret(&b, second, sizeof(second));
  holdSecret(&b, second, sizeof(second));
  holdSecret(&c, third, 3);
  dropSecret(&d);  // from the middle of the list
  dropSecret(&d);  // a second drop changes nothing
  wipeSecrets();
  EXPECT_TRUE(allZero(first, sizeof(first)));
  EXPECT_TRUE(allZero(second, sizeof(second)));
  EXPECT_TRUE(allZero(third, 3));
  EXPECT_STREQ(third + 3, "rd");  // past the region: untouched
  EXPECT_STREQ(dropped, "dropped");
  dropSecret(&c);
  dropSecret(&a);
  dropSecret(&b);
  std::snprintf(first, sizeof(first), "again");
  wipeSecrets();  // nothing is linked any more
  EXPECT_STREQ(first, "again");
}

TEST(Secrets, AScopedSecretIsHeldForItsLifeOnly) {
  char kept[8] = "kept";
  { ScopedSecret secret(kept, sizeof(kept)); }
  wipeSecrets();
  EXPECT_STREQ(kept, "kept");
}

// fail() ends the process without returning to the owners of passwords:
// it wipes them itself, before the front end's last window.
class SecretCheckingFrontEnd : public RecordingFrontEnd {
 public:
  const char* secret = nullptr;
  void finishAndWait() override { std::fprintf(stderr, "at the last window: '%s'\n", secret); }
};

TEST(SecretsDeathTest, FailWipesHeldSecretsBeforeTheLastWindow) {
  EXPECT_EXIT(
      {
        char password[16] = "hunter2";
        ScopedSecret secret(password, sizeof(password));
        SecretCheckingFrontEnd ui;
        ui.secret = password;
        setFrontEnd(&ui);
        fail(kExitUserBreak);
      },
      testing::ExitedWithCode(kExitUserBreak), "at the last window: ''");
}

}  // namespace
