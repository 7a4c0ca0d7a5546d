// Scripts nobody would write on purpose: every phase must get through them
// without reading or writing outside a buffer.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fake_script_host.h"
#include "frontend/sfx_script.h"

namespace {

// runAllPhases runs the phases in this order on one session.
const ScriptPhase kAllPhases[] = {kPhasePrepare,  kPhaseDialog, kPhaseLicense,   kPhaseTemp,
                                  kPhasePresetup, kPhaseDelete, kPhaseShortcuts, kPhaseSetup};

// Runs every phase over the script; returns the session's HTML text length.
size_t runAllPhases(const std::string& script, FakeScriptHost& host) {
  // resetSession gives the session known starting values, and releaseScriptTexts below frees the
  // texts the phases may have allocated.
  SfxSession session;
  resetSession(session);
  for (ScriptPhase phase : kAllPhases) SfxScript(session, host).run(&host, script.c_str(), phase);
  // htmlText stays null when no Text command was read, so the length is then 0.
  const size_t length = session.htmlText != nullptr ? std::string(session.htmlText).size() : 0;
  // After any script the last byte of initialPath must still be the terminator, so no path write
  // ran past it.
  EXPECT_EQ(session.initialPath[kPathCapacity - 1], 0);
  releaseScriptTexts(session);
  return length;
}

TEST(HostileScript, OverlongLinesOfEveryCommand) {
  FakeScriptHost host;
  const char* keywords[] = {"Delete", "Text", "Title", "Path", "Silent", "Overwrite", "Setup",
                            "TempMode", "License", "Presetup", "ExtSign", "Shortcut", "SavePath"};
  std::string script;
  for (const char* keyword : keywords) {
    // Each keyword gets three overlong values: 9000 plain characters, an opening quote before 5000
    // commas, and 3000 quotes before 3001 at-signs.
    script += std::string(keyword) + "=" + std::string(9000, 'x') + "\n";
    script += std::string(keyword) + "=\"" + std::string(5000, ',') + "\n";
    script += std::string(keyword) + "=" + std::string(3000, '"') + "@" + std::string(3000, '@') + "\n";
  }
  runAllPhases(script, host);
  // No host call may be longer than six 4096-character fields plus a small margin, whatever a
  // command receives.
  for (const std::string& call : host.calls) EXPECT_LT(call.size(), 6u * 4096u + 64u);
}

TEST(HostileScript, ExpansionsThatOverflow) {
  FakeScriptHost host;
  host.environment["A"] = std::string(4000, 'a');
  host.environment["B"] = std::string(100000, 'b');
  // A is 4000 characters and B is 100000. Only the single %A% in Setup fits a line once expanded.
  // Title=%A%%A% would need 8000, so the title must stay as written.
  const std::string script = "Title=%A%%A%\nPath=%B%\nTempMode=%A%%A%,%B%\nSetup=%A%\nShortcut=%A%,%A%,%A%,%A%\n";
  runAllPhases(script, host);
  bool sawSetup = false;
  for (const std::string& call : host.calls) {
    // rfind with position 0 is a prefix test.
    if (call.rfind("setup ", 0) == 0) {
      sawSetup = true;
      EXPECT_EQ(call, "setup " + std::string(4000, 'a'));
    }
    if (call.rfind("title ", 0) == 0) EXPECT_EQ(call, "title %A%%A%");
  }
  // This proves the loop's setup check ran at all.
  EXPECT_TRUE(sawSetup);
}

TEST(HostileScript, HugeAndNestedBlocks) {
  FakeScriptHost host;
  std::string script = "Text\n{\n";
  // One Text block holds 300 License and Text lines, so block reading and dispatch meet inside a
  // single block.
  for (int i = 0; i < 300; i++) script += "License=" + std::string(100, 'l') + "\nText\n";
  script += "}\n";
  const size_t html = runAllPhases(script, host);
  EXPECT_GT(html, 0u);
}

TEST(HostileScript, BinaryJunk) {
  // A fixed seed makes every round's script the same on each run, so a failure repeats.
  std::mt19937 random(12345);
  for (int round = 0; round < 200; round++) {
    std::string script(1 + random() % 20000, ' ');
    for (char& c : script) {
      c = static_cast<char>(random() % 256);
      // The script reaches the reader as a C string, so a zero byte would end it early; zero bytes
      // become line breaks instead.
      if (c == 0) c = '\n';
    }
    // Sprinkle commands among the junk.
    const char* pieces[] = {"\nText\n{", "\nPath=", "\nTempMode=", "\nLicense\n", "\n}", "\nShortcut=\"",
                            "\r", "=", "\"", ","};
    for (int i = 0; i < 40; i++) {
      const std::string piece = pieces[random() % 10];
      script.insert(random() % script.size(), piece);
    }
    FakeScriptHost host;
    // Alternate rounds answer no to any question, so both outcomes are exercised.
    host.yesAnswer = round % 2 == 0;
    runAllPhases(script, host);
  }
}

}  // namespace
