/*
 * Reads a file block's fixed fields from the header cursor in their stored order, then joins each
 * low and high size word into one 64-bit size.
 */
#include "archive/file_block_fields.h"

#include "archive/header_buffer.h"

void readFileBlockFields(HeaderBuffer& header, FileBlock& block) {
  block.packedSize = header.getDword();
  block.unpackedSize = header.getDword();
  block.hostSystem = header.getByte();
  block.dataCrc = header.getDword();
  block.dosTime = header.getDword();
  block.unpackVersion = header.getByte();
  block.method = header.getByte();
  block.nameLength = header.getWord();
  block.attributes = header.getDword();
  // `flags` must be set before this call, since it decides whether eight more bytes of high words
  // follow.
  if (block.flags & kFileLargeSizes) {
    block.packedSizeHigh = header.getDword();
    block.unpackedSizeHigh = header.getDword();
  } else {
    block.packedSizeHigh = 0;
    block.unpackedSizeHigh = 0;
    // The archiver did not know the size.
    if (block.unpackedSize == 0xFFFFFFFF) {
      // The full unpacked size below then comes out as 0x7FFFFFFF00000000.
      block.unpackedSize = 0;
      block.unpackedSizeHigh = 0x7FFFFFFF;
    }
  }
  block.fullPackedSize = (static_cast<uint64_t>(block.packedSizeHigh) << 32) | block.packedSize;
  block.fullUnpackedSize = (static_cast<uint64_t>(block.unpackedSizeHigh) << 32) | block.unpackedSize;
}
