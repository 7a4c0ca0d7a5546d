// Filter records of the 2.9 method and the lists the LZ decoder keeps of
// them. Entry points for the decoder:
//
//   FilterState::addFilter(vm, flags, bytes, count, unpPos, flushedPos)
//       after the decoder has framed one record (the flags byte and the
//       record bytes, read from the bit stream on main symbol 257 or from
//       PPMd symbols after escape 3). Only the first 32,768 bytes are
//       looked at; bits beyond read as zeros. The first record allocates
//       the VM memory. False: the file's decoding ends.
//   FilterState::resetFilters()      on a non-solid file start.
//   FilterState::pending / pendingCount()   the queue the flush walks; a
//       slot may be null. The flush discards an entry that has run with
//       discardPending(i); followingSlot(i) finds the entry after it.
//   FilterVm::copyToMemory(0, block, length)   the block to filter (in two
//       pieces when it wraps around the window end).
//   FilterVm::runFilter(entry, bytesWrittenBefore), then
//       FilterVm::outputOf(entry) and entry->outputSize. A chained entry
//       (same start, length equal to that output size) gets the output
//       with copyToMemory(0, vm.outputOf(entry), entry->outputSize).
//
// FilterVm and VmProgram are in filter_vm.h and vm_program.h.
#pragma once

#include "common/dyn_array.h"
#include "common/types.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_vm.h"
#include "unpack/vm_program.h"

// Window positions of the LZ decoder are taken modulo its 4 MB.
const uint32_t kFilterWindowMask = 0x3FFFFF;
// Global data up to here is the fixed part; a record's user data follows.
const int kFilterFixedGlobalSize = 0x40;

// One filter number.
struct FilterRecord {
  VmProgram program;
  uint32_t execCount;
};

// One record waiting for its region to be written.
struct PendingFilter {
  uint32_t regionStart;   // window position, masked
  uint32_t regionLength;
  uint32_t execCount;
  // The region lies beyond the data the next flush will see; that flush
  // skips it once.
  bool nextWindow;
  VmProgram* program;  // the filter's program, shared
  // The filter's static data when it is 1..8,191 bytes long, else null;
  // shared with the filter, which outlives its pending entries.
  const DynArray<uint8_t>* staticData;
  uint32_t registers[7];
  // The first kVmGlobalAreaSize bytes of the global data: no run sees more.
  DynArray<uint8_t> globalData;
  // Set by FilterVm::runFilter: the filtered result in VM memory.
  uint32_t outputStart;
  uint32_t outputSize;
};

class FilterState {
 public:
  FilterState();
  ~FilterState();
  FilterState(const FilterState&) = delete;
  FilterState& operator=(const FilterState&) = delete;

  // Parses one record and queues it. `unpPos` and `flushedPos` are the
  // decoder's window positions. Allocates the VM memory on the first record.
  // False also when kMaxPendingFilters entries are waiting already.
  bool addFilter(FilterVm* vm, uint8_t flags, const uint8_t* bytes, int count, uint32_t unpPos,
                 uint32_t flushedPos);
  // Discards every filter record, pending entry and remembered block length.
  void resetFilters();

  int pendingCount() const { return pending.size(); }
  void discardPending(int index);
  // The slot of the entry that follows slot `index` in the queue, or -1 when
  // the next slot was emptied since the latest record or there is none.
  // Each record takes the empty slots out of the queue; slots emptied before
  // the latest record therefore do not count.
  int followingSlot(int index) const;
  // Entries waiting, not counting empty slots.
  int liveCount() const { return live; }

  DynArray<FilterRecord*> filters;
  DynArray<PendingFilter*> pending;  // null slots are empty
  DynArray<uint32_t> oldBlockLengths;
  uint32_t lastFilter;
  // Reads one record at a time; its buffer is created with the first one.
  BitReader recordReader;

 private:
  // Null when the queue is full.
  PendingFilter* queueNewEntry();
  void removeEmptySlots();

  int live;
  // Records queued so far, and for each empty slot the count when it was
  // emptied: the queue as each record leaves it, without moving the entries
  // on every record.
  uint32_t recordCount;
  DynArray<uint32_t> emptiedAt;
};
