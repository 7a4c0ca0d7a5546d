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
  readBorder = readTop - kItemMargin;
  return got != -1;
}
