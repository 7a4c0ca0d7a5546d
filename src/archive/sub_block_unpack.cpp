#include "archive/sub_block_unpack.h"

#include "archive/blocks.h"
#include "unpack/unpack_io.h"

bool unpackSubBlock(UnpackIO& io, const FileBlock& block) {
  if (block.method == kMethodStored) {
    io.copyStored(block.unpackedSize);
    return true;
  }
  // Packed sub-blocks (a compressed comment, security data or stream) go
  // through the LZ decoder: an LzDecoder on `io` with its own 4 MB window,
  // destination size the low half of the unpacked size, unpacked with the
  // block's unpack version and not solid, and destroyed (window released)
  // before returning. Until the decoder is part of the build such data
  // cannot be read.
  return false;
}
