/*
 * These tests cover SfxScript, which reads the whole script again on each run and lets each
 * command act only in its own phase. A command acts either by calling the host, which records each
 * call as a string, or by setting fields of the shared session. The ScriptTest fixture resets the
 * session before each test and frees its texts after it. Its run clears the recorded calls, so
 * each check sees one phase's calls only. The session itself carries over between runs within a
 * test, which lets a Prepare run set savePath for a later Dialog run.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <string>
#include <vector>

#include "common/memory.h"
#include "fake_script_host.h"
#include "frontend/sfx_script.h"

namespace {

using Calls = std::vector<std::string>;

class ScriptTest : public testing::Test {
 protected:
  ScriptTest() { resetSession(session); }
  ~ScriptTest() override { releaseScriptTexts(session); }

  // Runs one phase with a window (or none) and returns the calls it made.
  Calls run(const std::string& text, ScriptPhase phase, void* window = kWindow) {
    host.calls.clear();
    SfxScript(session, host).run(window, text.c_str(), phase);
    return host.calls;
  }
  // "(none)" tells a null text apart from an empty one.
  std::string html() const { return session.htmlText != nullptr ? session.htmlText : "(none)"; }
  std::string license() const { return session.licenseText != nullptr ? session.licenseText : "(none)"; }

  // windowObject exists only to give kWindow a distinct address.
  static inline int windowObject = 0;
  static inline void* const kWindow = &windowObject;
  SfxSession session;
  FakeScriptHost host;
};

const ScriptPhase kAllPhases[] = {kPhasePrepare,  kPhaseDialog, kPhaseLicense,   kPhaseTemp,
                                  kPhasePresetup, kPhaseDelete, kPhaseShortcuts, kPhaseSetup};

TEST_F(ScriptTest, KeywordsAreWholeWordsWithoutCase) {
  // A keyword matches only as a whole word, case ignored. A space or extra letter gives kKeyNone.
  EXPECT_EQ(findKeyword("title"), kKeyTitle);
  EXPECT_EQ(findKeyword("TEMPMODE"), kKeyTempMode);
  EXPECT_EQ(findKeyword("SavePath"), kKeySavePath);
  EXPECT_EQ(findKeyword("ExtSign"), kKeyExtSign);
  EXPECT_EQ(findKeyword("Title "), kKeyNone);
  EXPECT_EQ(findKeyword(" Title"), kKeyNone);
  EXPECT_EQ(findKeyword("Titles"), kKeyNone);
  EXPECT_EQ(findKeyword(""), kKeyNone);
}

// Each command acts only in its own phase: run a script with one line of
// every command in every phase and compare what reached the host.
TEST_F(ScriptTest, EveryCommandInEveryPhase) {
  const std::string script =
      "Title=T\nPath=D:\\App\nSetup=setup.exe\nPresetup=pre.exe\nDelete=*.tmp\n"
      "Shortcut=D,app.exe,,Desc,App,icon.ico\nExtSign=x\nLicense=Terms\n{\nL\n}\n";
  const Calls expected[] = {
      {},                                                       // Prepare
      {"title T", "destination D:\\App", "choice D:\\App"},     // Dialog
      {"title Terms"},                                          // License
      {},                                                       // Temp
      {"presetup pre.exe"},                                     // Presetup
      {"delete *.tmp"},                                         // Delete
      {"shortcut D|app.exe||Desc|App|icon.ico"},                // Shortcuts
      {"setup setup.exe"},                                      // Setup
  };
  for (int i = 0; i < 8; i++) EXPECT_EQ(run(script, kAllPhases[i]), expected[i]) << "phase " << i;
  // The License block is stored even though only License acts on it; with no Text line htmlText
  // stays null.
  EXPECT_EQ(license(), "L\r\n");
  EXPECT_EQ(html(), "(none)");
  EXPECT_FALSE(session.tempMode);
  EXPECT_FALSE(session.savePath);
}

TEST_F(ScriptTest, TitleIsCaseInsensitiveButNotTrimmed) {
  // "Title =" and " Title=" carry a space in the keyword and are ignored. An empty value still
  // sets an empty title.
  EXPECT_EQ(run("title=Setup\nTitle =Nothing\n Title=Nothing\nTitle=\n", kPhaseDialog),
            (Calls{"title Setup", "title "}));
}

TEST_F(ScriptTest, TextPiecesAreJoinedWithBreaks) {
  host.environment["USERNAME"] = "ann";
  // Text=value pieces are expanded and joined with "<br>". Block lines are not expanded, and they
  // keep their CRLF breaks.
  run("Text=first\nText=Hello %USERNAME%\nText\n{\nHi %USERNAME%   \nline two\n}\n", kPhaseDialog);
  EXPECT_EQ(html(), "first<br>Hello ann<br>Hi %USERNAME%\r\nline two\r\n");
  // Other phases leave it alone.
  run("Text=more", kPhasePrepare);
  EXPECT_EQ(html(), "first<br>Hello ann<br>Hi %USERNAME%\r\nline two\r\n");
}

TEST_F(ScriptTest, BlockLinesAreSeenAgainByTheDispatch) {
  // The main loop also reads block lines as ordinary lines, so "Title=Inside the block" both
  // enters the HTML and sets the title.
  const Calls calls = run("Text\n{\nWelcome\nTitle=Inside the block\n}\n", kPhaseDialog);
  EXPECT_EQ(calls, (Calls{"title Inside the block"}));
  EXPECT_EQ(html(), "Welcome\r\nTitle=Inside the block\r\n");
  // A Text line inside a Text block reads the rest of the block again.
  releaseScriptTexts(session);
  run("Text\n{\nText\nz\n}\n", kPhaseDialog);
  // The outer Text takes "Text\r\nz\r\n". The dispatch then meets the inner Text line, which reads
  // "z\r\n" up to the brace as a block of its own, and "<br>" joins the two.
  EXPECT_EQ(html(), "Text\r\nz\r\n<br>z\r\n");
}

TEST_F(ScriptTest, Silent) {
  struct Case {
    int before;
    const char* script;
    int after;
  };
  const Case cases[] = {
      {0, "Silent", 2},       {0, "Silent=", 2},  {0, "Silent=x", 2},  {0, "Silent=0", 0},
      {2, "Silent=0", 0},     {0, "Silent=7", 7}, {0, "silent=1", 1},  {1, "Silent=0", 1},
      {1, "Silent=2", 1},     {0, "Silent=3\nSilent=4", 4},
  };
  for (const Case& c : cases) {
    for (ScriptPhase phase : kAllPhases) {
      session.silentMode = c.before;
      run(c.script, phase);
      EXPECT_EQ(session.silentMode, c.after) << c.script << " phase " << phase;
    }
  }
}

TEST_F(ScriptTest, Overwrite) {
  struct Case {
    const char* script;
    bool overwriteAll;
    bool skipExisting;
  };
  const Case cases[] = {
      {"Overwrite", true, false},   {"Overwrite=1", true, false},  {"Overwrite=2", false, true},
      {"Overwrite=0", false, false}, {"Overwrite=2\nOverwrite=x", false, true},
      {"Overwrite=1\nOverwrite=0", false, false},
  };
  for (const Case& c : cases) {
    for (ScriptPhase phase : kAllPhases) {
      session.overwriteAll = session.skipExisting = false;
      run(c.script, phase);
      EXPECT_EQ(session.overwriteAll, c.overwriteAll) << c.script;
      EXPECT_EQ(session.skipExisting, c.skipExisting) << c.script;
    }
  }
}

TEST_F(ScriptTest, PathForms) {
  struct Case {
    const char* value;
    const char* programFiles;
    const char* result;
  };
  const Case cases[] = {
      {"Tools\\App", "C:\\Program Files", "C:\\Program Files\\Tools\\App"},
      {"Tools\\App", "C:\\PF\\", "C:\\PF\\Tools\\App"},
      {"Tools\\App", "", "Tools\\App"},
      {".\\App", "C:\\PF", "App"},
      {"D:\\App", "C:\\PF", "D:\\App"},
      {"\\App", "C:\\PF", "\\App"},
      {"\"D:\\My App\"", "C:\\PF", "D:\\My App"},
      {"\"My App\"", "C:\\PF", "C:\\PF\\My App"},
      {"", "C:\\PF", "C:\\PF\\"},
  };
  for (const Case& c : cases) {
    host.programFiles = c.programFiles;
    const Calls calls = run(std::string("Path=") + c.value, kPhaseDialog);
    EXPECT_EQ(calls, (Calls{std::string("destination ") + c.result, std::string("choice ") + c.result})) << c.value;
    // initialPath keeps the destination last set.
    EXPECT_STREQ(session.initialPath, c.result);
  }
}

TEST_F(ScriptTest, PathLimits) {
  // 1024 characters or more: nothing happens.
  EXPECT_EQ(run("Path=D:\\" + std::string(1021, 'p'), kPhaseDialog), Calls{});
  // Under the program files folder only while the two stay below 1023.
  host.programFiles = "C:\\PF";
  const std::string value(1016, 'p');  // 6 + 1016 characters: below 1023
  EXPECT_EQ(run("Path=" + value, kPhaseDialog)[0], "destination C:\\PF\\" + value);
  // With one more character the joined path would reach 1023, so only the program files folder and
  // its backslash are used.
  EXPECT_EQ(run("Path=" + value + "q", kPhaseDialog)[0], "destination C:\\PF\\");
}

TEST_F(ScriptTest, SavePathReplacesTheDestinationWhereverItStands) {
  // Prepare sees SavePath and sets savePath. In Dialog every Path line, even one before SavePath,
  // first asks the host for a saved path. When one is found it becomes the destination, and both
  // paths are offered as choices.
  const std::string script = "Path=Tools\\App\nSavePath\nPath=D:\\Other\n";
  host.savedPaths["C:\\Program Files\\Tools\\App"] = "E:\\Chosen";
  run(script, kPhasePrepare);
  EXPECT_TRUE(session.savePath);
  const Calls calls = run(script, kPhaseDialog);
  EXPECT_EQ(calls, (Calls{"saved? C:\\Program Files\\Tools\\App", "destination E:\\Chosen",
                          "choice C:\\Program Files\\Tools\\App", "choice E:\\Chosen", "saved? D:\\Other",
                          "destination D:\\Other", "choice D:\\Other"}));
  EXPECT_STREQ(session.initialPath, "D:\\Other");
}

TEST_F(ScriptTest, TempModeMarksInPrepare) {
  // TempMode in Prepare sets tempMode and silent mode 2. With a question as its value, a silent
  // mode of 1 is kept.
  run("TempMode", kPhasePrepare);
  EXPECT_TRUE(session.tempMode);
  EXPECT_EQ(session.silentMode, 2);
  resetSession(session);
  session.silentMode = 1;
  run("TempMode=Install?", kPhasePrepare);
  EXPECT_EQ(session.silentMode, 1);
  EXPECT_TRUE(session.tempMode);
}

// The random part of a temporary folder's name (16 hex digits) as "#".
Calls withoutRandomNames(Calls calls) {
  // This matches 16 lowercase hex digits at the very end of a call.
  const std::regex random("VokSFX[0-9a-f]{16}$");
  for (std::string& call : calls) call = std::regex_replace(call, random, "VokSFX#");
  return calls;
}

TEST_F(ScriptTest, TempModeFolderAndQuestion) {
  struct Case {
    const char* script;
    const char* question;  // null: none asked
  };
  const Case cases[] = {
      {"TempMode", nullptr},
      {"TempMode=", nullptr},
      {"TempMode=Install now?@My setup", "ask Install now?|My setup"},
      {"TempMode=\"Install, now?\",My setup", "ask Install, now?|My setup"},
      {"TempMode=Mail a@b, please", "ask Mail a@b|please"},
      {"TempMode=Question only", "ask Question only|"},
      {"TempMode=Line\\none\\\\two@Cap", "ask Line\none\\two|Cap"},
  };
  for (const Case& c : cases) {
    // The folder is created and made the destination before any question is asked.
    Calls expected = {"create C:\\Temp\\VokSFX#", "destination C:\\Temp\\VokSFX#"};
    if (c.question != nullptr) expected.push_back(c.question);
    EXPECT_EQ(withoutRandomNames(run(c.script, kPhaseTemp)), expected) << c.script;
    EXPECT_EQ(session.cancelState, 0);
  }
  // A temp folder without a trailing backslash gets one before the name.
  host.temp = "C:\\NoSlash";
  EXPECT_EQ(withoutRandomNames(run("TempMode", kPhaseTemp)),
            (Calls{"create C:\\NoSlash\\VokSFX#", "destination C:\\NoSlash\\VokSFX#"}));
}

// The folder is made by the run itself under a name nobody could tell in
// advance; a name that exists is never used, and without a folder of its
// own the destination stays empty.
TEST_F(ScriptTest, TempModeFolderIsNewAndUnpredictable) {
  // The first two names tried are taken, so the third creation succeeds; all three names must
  // differ.
  host.foldersTaken = 2;
  const Calls calls = run("TempMode", kPhaseTemp);
  ASSERT_EQ(calls.size(), 4u);
  const std::set<std::string> names = {calls[0], calls[1], calls[2]};
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(withoutRandomNames({calls[2]}), Calls{"create C:\\Temp\\VokSFX#"});
  // substr(7) drops "create ", leaving the folder path.
  EXPECT_EQ(calls[3], "destination " + calls[2].substr(7));
  EXPECT_EQ(session.tempFolder, calls[2].substr(7));

  // When every name is taken, four calls come before the empty destination and tempFolder stays
  // empty.
  host.foldersTaken = 1000;
  resetSession(session);
  const Calls refused = run("TempMode", kPhaseTemp);
  EXPECT_EQ(refused.back(), "destination ");
  EXPECT_EQ(refused.size(), 5u);
  EXPECT_STREQ(session.tempFolder, "");
}

TEST_F(ScriptTest, TempModeAnsweredNoEndsTheWindow) {
  // A no answer ends the window with 1, marks tempDeclined and sets cancelState to 1.
  host.yesAnswer = false;
  EXPECT_EQ(withoutRandomNames(run("TempMode=Go?@Setup", kPhaseTemp)),
            (Calls{"create C:\\Temp\\VokSFX#", "destination C:\\Temp\\VokSFX#", "ask Go?|Setup", "end 1"}));
  EXPECT_TRUE(session.tempDeclined);
  EXPECT_EQ(session.cancelState, 1);
}

TEST_F(ScriptTest, TempModeAsksNothingAfterTheSilentSwitch) {
  // With the silent switch and silent mode 1 the question is skipped, so the no answer never
  // applies.
  session.silentSwitch = true;
  session.silentMode = 1;
  host.yesAnswer = false;
  EXPECT_EQ(withoutRandomNames(run("TempMode=Go?@Setup", kPhaseTemp)),
            (Calls{"create C:\\Temp\\VokSFX#", "destination C:\\Temp\\VokSFX#"}));
  EXPECT_EQ(session.cancelState, 0);
}

TEST_F(ScriptTest, TempModeQuestionIsCut) {
  // The question is cut to 2048 characters, while the caption still arrives.
  const Calls calls = run("TempMode=" + std::string(3000, 'q') + "@c", kPhaseTemp);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2], "ask " + std::string(2048, 'q') + "|c");
}

TEST_F(ScriptTest, License) {
  // License does nothing outside its phase. In its phase the value becomes the title and the block
  // is stored with trailing spaces trimmed.
  run("License=Terms of use\n{\nOne  \n\nTwo\n}\nLicense\n", kPhaseDialog);
  EXPECT_EQ(license(), "(none)");
  EXPECT_EQ(run("License=Terms of use\n{\nOne  \n\nTwo\n}\n", kPhaseLicense, kWindow), (Calls{"title Terms of use"}));
  EXPECT_EQ(license(), "One\r\n\r\nTwo\r\n");
  // An empty block still gives a (empty) license; no value keeps the title.
  EXPECT_EQ(run("License\n{\n}\n", kPhaseLicense), Calls{});
  EXPECT_EQ(license(), "");
}

TEST_F(ScriptTest, SetupPhaseHasNoWindowAndCommandsRepeat) {
  // Every Setup line calls the host in order, Title is ignored in this phase, and no window is
  // needed.
  EXPECT_EQ(run("Setup=a.exe\nSetup=b.txt\nTitle=x", kPhaseSetup, nullptr), (Calls{"setup a.exe", "setup b.txt"}));
  host.environment["sfxname"] = "C:\\d\\setup.exe";
  // The Presetup value is expanded, and its quotes pass through untouched.
  EXPECT_EQ(run("Presetup=\"%sfxname%\" /x", kPhasePresetup), (Calls{"presetup \"C:\\d\\setup.exe\" /x"}));
}

TEST_F(ScriptTest, ShortcutFields) {
  // Missing fields come out empty, making six fields joined by "|". Quotes are dropped even inside
  // a field, spaces after a comma are skipped, and trailing ones are kept ("Sub ").
  EXPECT_EQ(run("Shortcut=P, \"bin\\app.exe\" /x, Sub , \"Desc, long\"", kPhaseShortcuts),
            (Calls{"shortcut P|bin\\app.exe /x|Sub |Desc, long||"}));
}

TEST_F(ScriptTest, NoTextNoRun) {
  host.calls.clear();
  // Null script text makes no calls, just like empty text.
  SfxScript(session, host).run(kWindow, nullptr, kPhaseDialog);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(run("", kPhaseDialog), Calls{});
}

}  // namespace
