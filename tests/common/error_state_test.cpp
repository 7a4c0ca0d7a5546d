#include "common/error_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/recording_front_end.h"

namespace {

struct PrecedenceCase {
  std::vector<int> codes;
  int expected;
};

TEST(ErrorState, KeepsTheMostSeriousCodeByPrecedence) {
  const PrecedenceCase cases[] = {
      {{}, 0},
      {{1, 3}, 3},      // a warning never hides an error
      {{3, 1}, 3},
      {{3, 9}, 9},      // the last serious error wins
      {{9, 3}, 3},
      {{3, 255}, 3},    // a user break never hides anything
      {{255, 3}, 3},
      {{255, 1}, 255},
      {{1, 255}, 1},
      {{1, 2}, 2},      // fatal only over nothing or a warning
      {{3, 2}, 3},
      {{2, 1}, 2},
      {{0, 2}, 2},
      {{5, 6, 8}, 8},
  };
  for (const PrecedenceCase& test : cases) {
    ErrorState state;
    for (int code : test.codes) state.setCode(code);
    std::string sequence;
    for (int code : test.codes) sequence += std::to_string(code) + " ";
    EXPECT_EQ(state.code(), test.expected) << "after " << sequence;
  }
}

TEST(ErrorState, ReportErrorFormatsTheMessageAndStaysQuietAfterAStop) {
  RecordingFrontEnd ui;
  ScopedFrontEnd scope(&ui);
  reportError(kMsgCannotOpen, "a.vok");
  reportError(kMsgSeekError);  // no text: nothing is shown
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0], "Cannot open a.vok");

  ui.stop = true;
  reportError(kMsgCrcFailed, "b.txt");
  EXPECT_EQ(ui.errors.size(), 1u);
  logError(kMsgNoMemory);  // written whatever the stop state
  ASSERT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(ui.errors[1], "Not enough memory");
}

TEST(ErrorState, ReportsKeepTheLastErrorValue) {
  RecordingFrontEnd ui;
  ScopedFrontEnd scope(&ui);
  reportError(kMsgHeaderCorrupt, "x");
  EXPECT_EQ(ui.errors.at(0), "The file \"x\" header is corrupt");
}

// A front end whose lines reach the parent of a death test through stderr.
class PrintingFrontEnd : public RecordingFrontEnd {
 public:
  void logError(const char* line) override {
    if (line != nullptr) std::fprintf(stderr, "error line: %s\n", line);
  }
  void finishAndWait() override { std::fprintf(stderr, "finish and wait\n"); }
};

TEST(ErrorStateDeathTest, FailEndsTheProcessWithTheGivenCode) {
  EXPECT_EXIT(
      {
        errorState().setCode(3);
        fail(255);
      },
      testing::ExitedWithCode(255), "");
}

TEST(ErrorStateDeathTest, OutOfMemoryIsReportedEvenAfterAStop) {
  EXPECT_EXIT(
      {
        PrintingFrontEnd ui;
        ui.stop = true;
        setFrontEnd(&ui);
        outOfMemory();
      },
      testing::ExitedWithCode(8), "error line: Not enough memory\nfinish and wait");
}

TEST(ErrorStateDeathTest, CloseErrorLineCarriesNoName) {
  EXPECT_EXIT(
      {
        PrintingFrontEnd ui;
        setFrontEnd(&ui);
        fileCloseFailed("some.file");
      },
      testing::ExitedWithCode(2), "error line: File close error\n");
}

TEST(ErrorStateDeathTest, WaitHookEndsTheRunOnceAStopWasRequested) {
  EXPECT_EXIT(
      {
        RecordingFrontEnd ui;
        setFrontEnd(&ui);
        keepResponsive();  // the first call starts the clock
        ui.stop = true;
        // The hook only looks at the stop request from 100 ms after its
        // first call on.
        for (;;) keepResponsive();
      },
      testing::ExitedWithCode(255), "");
}

}  // namespace
