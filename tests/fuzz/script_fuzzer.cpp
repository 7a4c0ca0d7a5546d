// Feeds arbitrary bytes to the installer script, in every phase, and to the
// messages block: first byte selects the target (even: script, odd: block),
// the rest is the text. Neither may read or write outside a buffer, whatever
// the lines, quotes, blocks or escapes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/fake_script_host.h"
#include "frontend/message_table.h"
#include "frontend/sfx_script.h"

namespace {

const ScriptPhase kAllPhases[] = {kPhasePrepare,  kPhaseDialog, kPhaseLicense,   kPhaseTemp,
                                  kPhasePresetup, kPhaseDelete, kPhaseShortcuts, kPhaseSetup};

void runScript(const std::string& text) {
  FakeScriptHost host;
  host.environment["sfxname"] = "C:\\setup.exe";
  host.environment["long"] = std::string(3000, 'L');
  SfxSession session;
  resetSession(session);
  for (ScriptPhase phase : kAllPhases) SfxScript(session, host).run(&host, text.c_str(), phase);
  if (session.initialPath[kPathCapacity - 1] != 0) __builtin_trap();
  releaseScriptTexts(session);
}

class FixedSource : public MessageSource {
 public:
  void loadString(int id, char* buffer, int capacity) override {
    const std::string text = "Message %s number " + std::to_string(id) + " %d";
    int i = 0;
    for (; i < capacity - 1 && i < static_cast<int>(text.size()); i++) buffer[i] = text[i];
    buffer[i] = 0;
  }
};

void runMessages(const std::string& raw) {
  std::vector<char> block(raw.begin(), raw.end());
  block.push_back(0);
  decodeMessagesBlock(block.data(), static_cast<int>(raw.size()));
  FixedSource source;
  MessageTable table;
  table.setSource(&source);
  table.setBlock(block.data());
  for (int id = 100; id < 160; id++) table.text(id);
  char out[kDialogTextCapacity];
  const char* texts[] = {"Install", "LTR", "&Destination folder", ""};
  for (const char* text : texts) table.translate(text, out, sizeof(out), "STARTDLG", kKindDialog);
  int horizontal = 0, vertical = 0;
  table.dialogScale("STARTDLG", &horizontal, &vertical);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The script is NUL-terminated text: an embedded NUL ends it early, as in
  // the installer.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    runMessages(text);
  } else {
    runScript(std::string(text.c_str()));
  }
  return 0;
}
