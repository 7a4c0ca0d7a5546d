#include "cli/extract_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "archive/extract_options.h"
#include "cli/decode_ahead_thread.h"
#include "cli/password_option.h"
#include "cli/text_forms.h"
#include "common/device_names.h"
#include "common/error_state.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"

namespace {

// Windows opens names like "aux.c" or "CON" as devices wherever they stand
// in a path, so such an entry can be neither written nor made a folder: the
// run would end with a write or create error. The Windows build extracts
// them under a "_" name and says so. Elsewhere they are ordinary names (a
// source tree may well hold an aux.c) and stay as they are.
[[maybe_unused]] void renameDevices(char* name8, WideChar* nameW) {
  const bool wide = nameW[0] != 0;
  const std::string before = wide ? utf8FromWide(nameW) : name8;
  bool renamed = renameDeviceComponents(name8);
  if (wide && renameDeviceComponents(nameW)) renamed = true;
  if (renamed)
    std::fprintf(stderr, "vok: %s names a device on Windows; extracted as %s\n", terminalText(before).c_str(),
                 terminalText(wide ? utf8FromWide(nameW) : name8).c_str());
}

// Small files are decoded on a second thread while the walk writes the ones
// before them, where there is a second processor to run it.
// VOK_DECODE_AHEAD=0 turns it off (for comparisons), 1 on even with one
// processor.
bool decodeAheadWanted() {
  const char* setting = std::getenv("VOK_DECODE_AHEAD");
  if (setting != nullptr && setting[0] != 0) return std::strcmp(setting, "0") != 0;
  return std::thread::hardware_concurrency() > 1;
}

}  // namespace

int runExtraction(CliFrontEnd& ui, const std::string& archive, char command, bool restoreSecurity) {
  HeldPassword heldPassword(ui.password);
  setFrontEnd(&ui);
  errorState().reset();
  crc32Init();
  auto options = std::make_unique<ExtractOptions>();
  options->command = command;
  options->restoreSecurity = restoreSecurity;
#ifdef _WIN32
  if (command == 'X') options->adjustNames = renameDevices;
#endif
  options->fileMasks.add("*");
  options->archiveNames.add(archive.c_str());
  if (ui.password.size() < sizeof(options->password))
    std::memcpy(options->password, ui.password.c_str(), ui.password.size() + 1);
  {
    std::unique_ptr<DecodeAheadThread> ahead;
    if (decodeAheadWanted()) ahead = std::make_unique<DecodeAheadThread>();
    auto extractor = std::make_unique<Extractor>();
    extractor->decodedAhead = ahead.get();
    extractor->run(*options);
  }
  setFrontEnd(nullptr);
  return errorState().code();
}
