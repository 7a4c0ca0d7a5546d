// Filter records inside the LZ stream, and the pending filter regions that
// the flush runs before writing them.
#include "common/error_state.h"
#include "common/memory.h"
#include "unpack/filter_record_format.h"
#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

namespace {
// The record reader keeps at most this many record bytes.
const int kMaxRecordBytes = 32768;
}  // namespace

bool LzDecoder::readFilterFromBits() {
  uint32_t flags = input.readBits(8);
  // Codes 0..5 are the length less one; 6 and 7 call for length bytes.
  uint32_t length = (flags & kRecordLengthCodeMask) + 1;
  if (length == kRecordLengthInByte + 1) length = input.readBits(8) + kRecordByteLengthBase;
  else if (length == kRecordLengthInWord + 1) length = input.readBits(16);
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
  int length = (flags & kRecordLengthCodeMask) + 1;
  if (length == int(kRecordLengthInByte) + 1) {
    int next = nextPpmSymbol();
    if (next < 0) return false;
    length = next + int(kRecordByteLengthBase);
  } else if (length == int(kRecordLengthInWord) + 1) {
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

bool LzDecoder::flushFilters(uint32_t& position, uint32_t& size) {
  for (int i = 0; i < filterState.pendingCount(); i++) {
    PendingFilter* entry = filterState.pending[i];
    if (entry == nullptr) continue;
    if (entry->nextWindow) {
      entry->nextWindow = false;
      continue;
    }
    uint32_t start = entry->regionStart;
    if (((start - position) & kWindowMask) >= size) continue;
    if (position != start) {
      writeWindow(position, start);
      position = start;
      size = (unpPos - position) & kWindowMask;
    }
    if (entry->regionLength > size) {
      // Not complete yet: this and the later regions wait for the next flush.
      for (int j = i; j < filterState.pendingCount(); j++) {
        if (filterState.pending[j] != nullptr) filterState.pending[j]->nextWindow = false;
      }
      flushedPos = position;
      return false;
    }
    uint32_t length = entry->regionLength;
    if (!runFilterRegion(i)) {
      flushedPos = position;
      return false;
    }
    position = (start + length) & kWindowMask;
    size = (unpPos - position) & kWindowMask;
  }
  return true;
}

bool LzDecoder::runFilterRegion(int& index) {
  PendingFilter* entry = filterState.pending[index];
  uint32_t start = entry->regionStart;
  uint32_t length = entry->regionLength;
  if (!vm.chargeWork(length < kVmMemorySize ? length : kVmMemorySize)) return false;
  if (start + length <= kWindowSize) {
    vm.copyToMemory(0, window + start, length);
  } else {
    uint32_t firstPart = kWindowSize - start;
    vm.copyToMemory(0, window + start, firstPart);
    vm.copyToMemory(firstPart, window, length - firstPart);
  }
  vm.runFilter(entry, written);
  const uint8_t* output = vm.outputOf(entry);
  uint32_t outputSize = entry->outputSize;
  filterState.discardPending(index);

  // Entries on the same region whose input is this output run on it in turn.
  for (;;) {
    if (vm.workSpent()) return false;
    int nextIndex = filterState.followingSlot(index);
    if (nextIndex < 0) break;
    PendingFilter* next = filterState.pending[nextIndex];
    if (next->regionStart != start || next->regionLength != outputSize || next->nextWindow) break;
    if (!vm.chargeWork(outputSize)) return false;
    vm.copyToMemory(0, output, outputSize);
    vm.runFilter(next, written);
    output = vm.outputOf(next);
    outputSize = next->outputSize;
    index = nextIndex;
    filterState.discardPending(index);
  }
  // A filter may state an output larger than its block; like the rest of
  // the window it is cut at the file's size.
  writeOutput(output, outputSize);
  return true;
}
