// Writing the window out: filtered regions through the filter machine, the
// rest as it stands, never more bytes than the file's size.
#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

void LzDecoder::flush() {
  // Once the filters have spent the file's allowance nothing more is
  // written: the file is damaged.
  if (vm.workSpent()) return;
  uint32_t position = flushedPos;
  uint32_t size = (unpPos - flushedPos) & kWindowMask;
  if (!flushFilters(position, size)) return;
  writeWindow(position, unpPos);
  flushedPos = unpPos;
}

void LzDecoder::writeWindow(uint32_t from, uint32_t to) {
  if (from <= to) {
    writeOutput(window + from, to - from);
    return;
  }
  writeOutput(window + from, kWindowSize - from);
  writeOutput(window, to);
}

void LzDecoder::writeOutput(const uint8_t* data, uint32_t size) {
  if (written < destSize) {
    uint64_t room = destSize - written;
    io_->writeUnpacked(data, room < size ? size_t(room) : size_t(size));
  }
  written += size;
}
