// The one decoder of a run: a solid archive's window, tables and model
// carry over from file to file.
#include "common/error_state.h"
#include "common/memory.h"
#include "extract/extractor.h"
#include "unpack/lz_decoder.h"

void Extractor::createDecoder() {
  void* storage = allocate(sizeof(LzDecoder));
  if (storage == nullptr) outOfMemory();
  decoder = new (storage) LzDecoder(this);
}

void Extractor::destroyDecoder() {
  if (decoder == nullptr) return;
  decoder->~LzDecoder();
  release(decoder);
  decoder = nullptr;
}

void Extractor::decodeFile(int version, bool solid, uint64_t size) {
  decoder->destSize = size;
  decoder->unpackFile(version, solid);
}
