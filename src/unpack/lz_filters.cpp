// Filter records inside the LZ stream, and the pending filter regions that
// the flush runs before writing them.
#include "common/error_state.h"
#include "common/memory.h"
#include "unpack/lz_decoder.h"

namespace {
// The record reader keeps at most this many record bytes.
const int kMaxRecordBytes = 32768;
}  // namespace

bool LzDecoder::readFilterFromBits() {
  uint32_t flags = input.readBits(8);
  uint32_t length = (flags & 7) + 1;
  if (length == 7) length = input.readBits(8) + 7;
  else if (length == 8) length = input.readBits(16);
  if (filterRecord == nullptr) {
    filterRecord = static_cast<uint8_t*>(allocate(kMaxRecordBytes));
    if (filterRecord == nullptr) outOfMemory();
  }
  for (uint32_t i = 0; i < length; i++) {
    if (input.bytePos >= input.readTop - 1 && !fillInput() && i < length - 1) return false;
    uint32_t byte = input.readBits(8);
    if (i < uint32_t(kMaxRecordBytes)) filterRecord[i] = uint8_t(byte);
  }
  return registerFilter(flags, filterRecord, length < uint32_t(kMaxRecordBytes) ? int(length) : kMaxRecordBytes);
}

bool LzDecoder::readFilterFromPpm() {
  int flags = nextPpmSymbol();
  if (flags < 0) return false;
  int length = (flags & 7) + 1;
  if (length == 7) {
    int next = nextPpmSymbol();
    if (next < 0) return false;
    length = next + 7;
  } else if (length == 8) {
    int high = nextPpmSymbol();
    if (high < 0) return false;
    int low = nextPpmSymbol();
    if (low < 0) return false;
    length = high * 256 + low;
  }
  if (filterRecord == nullptr) {
    filterRecord = static_cast<uint8_t*>(allocate(kMaxRecordBytes));
    if (filterRecord == nullptr) outOfMemory();
  }
  for (int i = 0; i < length; i++) {
    int byte = nextPpmSymbol();
    if (byte < 0) return false;
    if (i < kMaxRecordBytes) filterRecord[i] = uint8_t(byte);
  }
  return registerFilter(uint32_t(flags), filterRecord, length < kMaxRecordBytes ? length : kMaxRecordBytes);
}

// TODO(filters): addFilter of the filter state, with unpPos and flushedPos
// for the region start and its next-window mark. Until the filter machine is
// in the tree a filter record ends the file.
bool LzDecoder::registerFilter(uint32_t flags, const uint8_t* record, int size) { return false; }

// TODO(filters): discard filter records, pending regions and remembered
// block lengths; last filter number 0.
void LzDecoder::resetFilters() {}

// TODO(filters): run the pending regions that start in [position, +size):
// skip (once) those marked for the next window, write up to each region
// start, stop at an incomplete region, run complete ones (and the chained
// entries on the same output) through the filter machine with `written` as
// the file position, hand their output to writeUnpacked uncut and count it
// in `written`, and continue after the region.
bool LzDecoder::flushFilters(uint32_t& position, uint32_t& size) { return true; }
