#include "archive/sub_block_unpack.h"

#include "archive/blocks.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

void unpackSubBlock(UnpackIO& io, const FileBlock& block) {
  if (block.method == kMethodStored) {
    io.copyStored(block.unpackedSize);
    return;
  }
  // Packed sub-block data never continues a solid stream: every sub-block
  // gets a decoder with a window of its own, released again right here.
  void* memory = allocate(sizeof(LzDecoder));
  if (memory == nullptr) outOfMemory();
  LzDecoder* decoder = new (memory) LzDecoder(&io);
  decoder->destSize = block.unpackedSize;
  decoder->unpackFile(block.unpackVersion, false);
  decoder->~LzDecoder();
  release(memory);
}
