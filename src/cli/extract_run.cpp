#include "cli/extract_run.h"

#include <cstring>
#include <memory>

#include "archive/extract_options.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"

int runExtraction(CliFrontEnd& ui, const std::string& archive, char command, bool restoreSecurity) {
  setFrontEnd(&ui);
  errorState().reset();
  crc32Init();
  auto options = std::make_unique<ExtractOptions>();
  options->command = command;
  options->restoreSecurity = restoreSecurity;
  options->fileMasks.add("*");
  options->archiveNames.add(archive.c_str());
  if (ui.password.size() < sizeof(options->password))
    std::memcpy(options->password, ui.password.c_str(), ui.password.size() + 1);
  {
    auto extractor = std::make_unique<Extractor>();
    extractor->run(*options);
  }
  wipeMemory(options->password, sizeof(options->password));
  wipeMemory(&ui.password[0], ui.password.size());
  ui.password.clear();
  setFrontEnd(nullptr);
  return errorState().code();
}
