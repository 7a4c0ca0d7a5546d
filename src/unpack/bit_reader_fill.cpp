// The refill of the LZ decoder's reader, the one place where packed input
// enters the decoders.
#include "common/memory.h"
#include "unpack/bit_reader.h"
#include "unpack/unpack_io.h"

bool BitReader::fillInput() {
  int32_t remaining = readTop - bytePos;
  if (remaining < 0) return false;
  if (bytePos > kMoveThreshold) {
    if (remaining > 0) moveMemory(buffer, buffer + bytePos, remaining);
    bytePos = 0;
    readTop = remaining;
  }
  int wanted = (kBufferSize - readTop) & ~15;
  int got = source != nullptr ? source->readPacked(buffer + readTop, wanted) : 0;
  if (got > 0) readTop += got;
  // With the data at its end there is nothing to wait for: the decoders go
  // on to readTop without coming back here item by item (a small file
  // would otherwise ask its source again for each of its last items). An
  // item that starts at or before readTop is decoded either way, and the
  // next call still fails once the reader is past it.
  readBorder = got == 0 && wanted > 0 ? readTop : readTop - kItemMargin;
  return got != -1;
}
