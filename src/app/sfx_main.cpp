// The installer's main routine. For now the stub finds the archive in its
// own file, reads the installer script from the archive comment and ends
// with the error state's code; the window comes with the front end.
#include <windows.h>

#include "app/stub_front_end.h"
#include "archive/archive_reader.h"
#include "archive/encodings.h"
#include "common/dyn_array.h"
#include "common/error_state.h"
#include "crypt/crc32.h"

int sfxMain() {
  StubFrontEnd frontEnd;
  setFrontEnd(&frontEnd);
  dbcsTable();  // the lead-byte table is built once, at start-up
  crc32Init();

  char modulePath[kPathCapacity];
  const DWORD length = GetModuleFileNameA(nullptr, modulePath, kPathCapacity);
  if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) return kExitFatal;
  SetEnvironmentVariableA("sfxname", modulePath);

  errorState().reset();
  DynArray<uint8_t> comment;
  {
    ArchiveReader reader;
    if (reader.openArchive(modulePath, nullptr)) reader.readComment(comment);
  }
  return errorState().code();
}
