#include "frontend/main_window_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/error_state.h"
#include "common/messages.h"

namespace {

TEST(ProgressPercent, FollowsThePositionInTheArchive) {
  struct Case {
    uint64_t total, current;
    int percent;
  } cases[] = {
      {0, 0, 0},
      {0, 500, 0},              // no total: nothing to show
      {1000, 0, 0},
      {1000, 999, 99},          // integer division, never rounded up
      {1000, 1000, 100},
      {1000, 1001, 100},        // past the end is full
      {3, 1, 33},
      {1000000, 1000000, 100},  // at the limit: not divided
      {2000000, 1000001, 50},   // divided by 256 on both sides
      {4000000000u, 3999999999u, 99},
      {0x100000000ull + 1000, 500, 50},  // the low 32 bits count
  };
  for (const Case& c : cases)
    EXPECT_EQ(progressPercent(c.total, c.current), c.percent) << c.total << " " << c.current;
}

TEST(ProgressPercent, TotalThatVanishesInTheDivisionGivesZero) {
  // 255 / 256 is 0: the position is past a million, the total not.
  EXPECT_EQ(progressPercent(255, 2000000), 0);
}

TEST(SummaryMessage, ChosenByTheExitCode) {
  EXPECT_EQ(summaryMessage(kExitCannotCreate), kMsgFilesNotCreated);
  EXPECT_EQ(summaryMessage(kExitDamaged), kMsgFilesCorrupt);
  for (int code : {kExitSuccess, kExitWarning, kExitFatal, kExitWriteError, kExitOpenError, kExitNoMemory,
                   kExitUserBreak})
    EXPECT_EQ(summaryMessage(code), kMsgErrorsEncountered) << code;
}

const char* numberedText(int id) {
  static char text[8][16];
  static int next = 0;
  char* out = text[next++ % 8];
  std::snprintf(out, 16, "m%d", id);
  return out;
}

TEST(DefaultText, EachMessageAfterASpace) {
  char out[256];
  buildDefaultText(numberedText, out, sizeof(out));
  EXPECT_STREQ(out, " m150 m151 m152 m153 m154 m155");

  // The built-in texts fill it the same way.
  buildDefaultText(builtInMessage, out, sizeof(out));
  std::string expected;
  for (int id = kMsgDefaultText1; id <= kMsgDefaultText6; id++) expected += std::string(" ") + builtInMessage(id);
  EXPECT_EQ(std::string(out), expected.substr(0, sizeof(out) - 1));
}

TEST(DefaultText, CutToTheBuffer) {
  char out[12];
  std::memset(out, 'x', sizeof(out));
  buildDefaultText(numberedText, out, 10);
  EXPECT_STREQ(out, " m150 m15");
  EXPECT_EQ(out[10], 'x');  // nothing written past the capacity
}

TEST(FolderErrorText, QuotedFolderThenTheReason) {
  char out[64];
  folderErrorText("Q:\\Apps", "folder is not accessible", out, sizeof(out));
  EXPECT_STREQ(out, "\"Q:\\Apps\"\nfolder is not accessible");

  std::string longFolder(2000, 'a');
  char bounded[1300];
  bounded[1299] = 'x';
  folderErrorText(longFolder.c_str(), "reason", bounded, 1299);
  EXPECT_EQ(std::strlen(bounded), 1298u);
  EXPECT_EQ(bounded[1299], 'x');
}

SfxSession session() {
  SfxSession s;
  resetSession(s);
  return s;
}

TEST(CancelPressed, ClosesOrOnlyAsksToStop) {
  struct Case {
    bool extracting;
    int errorLines;
    bool closes;
    int cancelState;
  } cases[] = {
      {false, 0, true, 2},  // before the installation: the window closes
      {false, 3, true, 2},  // after a run with errors (the Cancel button of the log)
      {true, 0, true, 2},   // during a clean extraction: stop and close
      {true, 1, false, 1},  // during one with errors: stop, the log stays
  };
  for (const Case& c : cases) {
    SfxSession s = session();
    s.extracting = c.extracting;
    s.errorMessageCount = c.errorLines;
    EXPECT_EQ(cancelPressed(s), c.closes) << c.extracting << c.errorLines;
    EXPECT_EQ(s.cancelState, c.cancelState);
  }
}

TEST(AutoStart, BySilentModeUnlessCancelled) {
  struct Case {
    int silentMode, cancelState;
    AutoStart start;
  } cases[] = {
      {0, 0, kNoAutoStart},   {1, 0, kStartAtOnce},   {2, 0, kStartWhenShown},
      {7, 0, kStartWhenShown},  // any other digit shows the window first
      {1, 1, kNoAutoStart},   // the TempMode question was answered No
      {2, 2, kNoAutoStart},
  };
  for (const Case& c : cases) {
    SfxSession s = session();
    s.silentMode = c.silentMode;
    s.cancelState = c.cancelState;
    EXPECT_EQ(autoStart(s), c.start) << c.silentMode << " " << c.cancelState;
  }
}

TEST(SetupAllowed, OnlyAfterACleanUncancelledRun) {
  SfxSession s = session();
  EXPECT_TRUE(setupAllowed(s));
  s.errorMessageCount = 1;
  EXPECT_FALSE(setupAllowed(s));
  s.errorMessageCount = 0;
  s.cancelState = 1;
  EXPECT_FALSE(setupAllowed(s));
}

}  // namespace
