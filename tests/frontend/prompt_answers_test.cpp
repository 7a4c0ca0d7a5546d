/*
 * Tests how answers from the password and replace dialogs become results and lasting state in
 * SfxSession. A confirmed non-empty password is kept for later prompts, and a cancel sets
 * cancelState to 1. The two "to all" replace buttons set flags that stickyReplaceAnswer later
 * returns without asking again. Each test starts from a session cleared by resetSession.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/front_end.h"
#include "frontend/prompt_answers.h"

namespace {

class PromptAnswersTest : public testing::Test {
 protected:
  PromptAnswersTest() { resetSession(session); }

  SfxSession session;
};

TEST_F(PromptAnswersTest, PasswordIsAskedOnceAndThenReused) {
  char out[kPasswordCapacity] = "stale";
  EXPECT_FALSE(takeRememberedPassword(session, out, sizeof(out)));

  // The dialog typed into the session, the user pressed OK.
  std::strcpy(session.password, "secret");
  // The prompt dialog types straight into session.password, and confirming copies it to the caller
  // and keeps it for the next prompt.
  EXPECT_TRUE(finishPasswordPrompt(session, true, out, sizeof(out)));
  EXPECT_STREQ(out, "secret");
  EXPECT_EQ(session.cancelState, 0);

  char next[kPasswordCapacity] = {};
  EXPECT_TRUE(takeRememberedPassword(session, next, sizeof(next)));
  EXPECT_STREQ(next, "secret");
}

TEST_F(PromptAnswersTest, EmptyPasswordConfirmedIsNotRememberedAndDoesNotStop) {
  char out[kPasswordCapacity] = "stale";
  // An empty confirmed password returns false but is not a cancel, so cancelState stays 0 and
  // nothing is remembered.
  EXPECT_FALSE(finishPasswordPrompt(session, true, out, sizeof(out)));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(session.cancelState, 0);
  EXPECT_FALSE(takeRememberedPassword(session, out, sizeof(out)));
}

TEST_F(PromptAnswersTest, CancelledPasswordEmptiesTheOutputAndStopsTheRun) {
  char out[kPasswordCapacity] = "stale";
  EXPECT_FALSE(finishPasswordPrompt(session, false, out, sizeof(out)));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(session.cancelState, 1);
}

TEST_F(PromptAnswersTest, PasswordIsCutToTheCallersCapacity) {
  std::strcpy(session.password, "0123456789");
  char out[6];
  std::memset(out, 'x', sizeof(out));
  // Both calls copy at most capacity - 1 characters plus a terminator: six bytes give "01234".
  EXPECT_TRUE(takeRememberedPassword(session, out, sizeof(out)));
  EXPECT_STREQ(out, "01234");
  std::memset(out, 'x', sizeof(out));
  EXPECT_TRUE(finishPasswordPrompt(session, true, out, sizeof(out)));
  EXPECT_STREQ(out, "01234");
}

TEST_F(PromptAnswersTest, EachReplaceButtonGivesItsLetterAndSessionEffect) {
  struct Case {
    int result;
    int letter;
    bool overwriteAll;
    bool skipExisting;
    int cancelState;
  };
  // Yes and Yes to all both give kReplaceYes, but only the latter sets overwriteAll; No to all
  // sets skipExisting, and Cancel sets cancelState to 1. A result of 0 or -1 gives 0 and changes
  // nothing.
  const Case cases[] = {
      {kReplaceDialogYes, kReplaceYes, false, false, 0},
      {kReplaceDialogNo, kReplaceNo, false, false, 0},
      {kReplaceDialogYesToAll, kReplaceYes, true, false, 0},
      {kReplaceDialogRename, kReplaceRenamed, false, false, 0},
      {kReplaceDialogCancel, kReplaceCancel, false, false, 1},
      {kReplaceDialogNoToAll, kReplaceNo, false, true, 0},
      // The dialog could not be opened: no answer, nothing remembered.
      {-1, 0, false, false, 0},
      {0, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Cleared for each case because replaceAnswerFor leaves its flags in the session.
    resetSession(session);
    EXPECT_EQ(replaceAnswerFor(session, c.result), c.letter);
    EXPECT_EQ(session.overwriteAll, c.overwriteAll);
    EXPECT_EQ(session.skipExisting, c.skipExisting);
    EXPECT_EQ(session.cancelState, c.cancelState);
  }
}

TEST_F(PromptAnswersTest, StickyAnswersSkipTheDialog) {
  EXPECT_EQ(stickyReplaceAnswer(session), 0);
  replaceAnswerFor(session, kReplaceDialogYes);
  replaceAnswerFor(session, kReplaceDialogNo);
  EXPECT_EQ(stickyReplaceAnswer(session), 0) << "single answers are not remembered";

  replaceAnswerFor(session, kReplaceDialogYesToAll);
  EXPECT_EQ(stickyReplaceAnswer(session), kReplaceYes);

  resetSession(session);
  replaceAnswerFor(session, kReplaceDialogNoToAll);
  EXPECT_EQ(stickyReplaceAnswer(session), kReplaceNo);

  // Both set (the script's Overwrite and a button): replacing wins.
  session.overwriteAll = true;
  EXPECT_EQ(stickyReplaceAnswer(session), kReplaceYes);
}

}  // namespace
