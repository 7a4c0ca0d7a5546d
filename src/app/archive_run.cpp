#include "app/archive_run.h"

#include "app/installer.h"
#include "archive/archive_reader.h"
#include "archive/extract_options.h"
#include "common/dyn_array.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"

namespace {

// Objects too large for the window procedure's stack frame; a heap that
// refuses ends the process like every other allocation failure.
template <typename T>
T* createOnHeap() {
  void* memory = allocate(sizeof(T));
  if (memory == nullptr) outOfMemory();
  return new (memory) T();
}

template <typename T>
void destroyOnHeap(T* object) {
  object->~T();
  release(object);
}

}  // namespace

int readInstallerScript(const char* modulePath, char** text) {
  *text = nullptr;
  errorState().reset();
  DynArray<uint8_t> comment;
  bool read = false;
  {
    ArchiveReader* reader = createOnHeap<ArchiveReader>();
    if (reader->openArchive(modulePath, nullptr)) read = reader->readComment(comment);
    destroyOnHeap(reader);
  }
  const int length = read ? comment.size() : 0;
  if (length <= 0) return 0;
  char* copy = static_cast<char*>(allocate(static_cast<size_t>(length) + 1));
  if (copy == nullptr) outOfMemory();
  copyMemory(copy, comment.data(), static_cast<size_t>(length));
  copy[length] = 0;
  *text = copy;
  return length;
}

void extractInstallerArchive(const char* modulePath) {
  errorState().reset();
  crc32Init();
  ExtractOptions* options = createOnHeap<ExtractOptions>();
  options->command = 'X';
  options->fileMasks.add("*");
  options->archiveNames.add(modulePath);
  options->restoreSecurity = true;
  {
    Extractor* extractor = createOnHeap<Extractor>();
    extractor->run(*options);
    destroyOnHeap(extractor);
  }
  wipeMemory(options->password, sizeof(options->password));
  destroyOnHeap(options);
  // The password has no use after the extraction: it is gone before Setup
  // (or anything else) runs.
  wipePassword(installer().session);
}
