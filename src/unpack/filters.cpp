/*
 * Parses filter records into numbered filters and a queue of pending entries for the LZ decoder's
 * flush. addFilter reads one record with the shared reader, picks or creates the FilterRecord for
 * its number, queues a PendingFilter and fills in its registers and global data. Each emptied
 * queue slot is stamped with the record count at the time it was emptied. That lets queueNewEntry
 * compact the queue rarely without changing what followingSlot sees.
 */
#include "unpack/filters.h"

#include "common/error_state.h"
#include "common/memory.h"
#include "common/resource_limits.h"
#include "unpack/filter_record_format.h"
#include "unpack/vm_code_reader.h"

namespace {

// Code and user data of one record stay below 64 KB.
const uint32_t kRecordFieldLimit = 0x10000;
// A program's static data is copied to each run only when it fits the
// global area with room to spare.
const int kStaticDataLimit = 0x2000;

// Objects are built in place in storage from the project allocator; a failed allocation goes to
// outOfMemory, so callers never get null.
template <typename T>
T* createObject() {
  void* storage = allocate(sizeof(T));
  if (storage == nullptr) outOfMemory();
  return new (storage) T();
}

template <typename T>
void destroyObject(T* object) {
  if (object == nullptr) return;
  object->~T();
  release(object);
}

}  // namespace

FilterState::FilterState() : lastFilter(0), live(0), recordCount(0) {}

FilterState::~FilterState() { resetFilters(); }

void FilterState::resetFilters() {
  for (int i = 0; i < filters.size(); i++) destroyObject(filters[i]);
  for (int i = 0; i < pending.size(); i++) destroyObject(pending[i]);
  filters.reset();
  pending.reset();
  emptiedAt.reset();
  live = 0;
  oldBlockLengths.reset();
  lastFilter = 0;
}

void FilterState::discardPending(int index) {
  if (index < 0 || index >= pending.size() || pending[index] == nullptr) return;
  destroyObject(pending[index]);
  pending[index] = nullptr;
  // Stamping the current record count tells followingSlot that this slot was emptied since the
  // latest record, unlike older empty slots, which it skips.
  emptiedAt[index] = recordCount;
  live--;
}

int FilterState::followingSlot(int index) const {
  for (int i = index + 1; i < pending.size(); i++) {
    if (pending[i] != nullptr) return i;
    if (emptiedAt[i] == recordCount) return -1;
  }
  return -1;
}

void FilterState::removeEmptySlots() {
  int used = 0;
  for (int i = 0; i < pending.size(); i++)
    if (pending[i] != nullptr) pending[used++] = pending[i];
  pending.resize(used);
  // Every kept slot is non-null, so its old emptiedAt value is never read; discardPending writes a
  // fresh stamp whenever it empties a slot.
  emptiedAt.resize(used);
}

PendingFilter* FilterState::queueNewEntry() {
  if (live >= kMaxPendingFilters) return nullptr;
  // Counting the record first gives every slot emptied so far an older stamp, so compaction
  // removes only slots that followingSlot already skips. For example, 9 slots with 4 live entries
  // compact to 4.
  recordCount++;
  // Moving the entries only once the empty slots outnumber them keeps the
  // cost per record constant on average; the queue as walked is the same.
  if (pending.size() - live > live) removeEmptySlots();
  PendingFilter* entry = createObject<PendingFilter>();
  pending.push(entry);
  emptiedAt.push(0);
  live++;
  return entry;
}

bool FilterState::addFilter(FilterVm* vm, uint8_t flags, const uint8_t* bytes, int count, uint32_t unpPos,
                            uint32_t flushedPos) {
  vm->prepare();
  if (recordReader.buffer == nullptr && !recordReader.createBuffer()) outOfMemory();
  // The reader holds the first 32,768 record bytes; bits beyond read as
  // zeros.
  BitReader& reader = recordReader;
  reader.setData(bytes, count);

  uint32_t number = lastFilter;
  if (flags & kRecordNumberGiven) {
    uint32_t given = readNumber(&reader);
    // Number 0 restarts the numbering: every filter and pending entry is dropped, and this record
    // defines filter 0 anew.
    if (given == 0) {
      resetFilters();
      number = 0;
    } else {
      number = given - 1;
    }
  }
  // Only an existing number or the next one is allowed. For example, with 3 filters, numbers 0..3
  // pass and 3 creates a new filter.
  if (number > static_cast<uint32_t>(filters.size()) || number > static_cast<uint32_t>(oldBlockLengths.size()))
    return false;
  lastFilter = number;

  bool isNew = number == static_cast<uint32_t>(filters.size());
  FilterRecord* filter;
  if (isNew) {
    filter = createObject<FilterRecord>();
    filter->execCount = 0;
    filters.push(filter);
    oldBlockLengths.push(0);
  } else {
    filter = filters[number];
    filter->execCount++;
  }

  PendingFilter* entry = queueNewEntry();
  if (entry == nullptr) return false;
  int slot = pending.size() - 1;
  entry->execCount = filter->execCount;

  uint32_t start = readNumber(&reader);
  if (flags & kRecordStartPlus258) start += kRecordStartBias;
  // The start is relative to unpPos and wraps at the window end: unpPos 0x3FFFF0 with start 0x20
  // gives 0x10.
  entry->regionStart = (unpPos + start) & kFilterWindowMask;
  entry->regionLength = (flags & kRecordLengthGiven) ? readNumber(&reader) : oldBlockLengths[number];
  // Example: unpPos 0x3FFF00 and flushedPos 0x100 give a forward gap of 0x200. A start of 0x300
  // sets nextWindow; a start of 0x100 does not.
  entry->nextWindow = flushedPos != unpPos && start >= ((flushedPos - unpPos) & kFilterWindowMask);
  oldBlockLengths[number] = entry->regionLength;

  // R0..R6 start at zero, except R3 (the global area address), R4 (the block length) and R5 (this
  // number's run count); the 7-bit mask can then override any of them.
  for (int i = 0; i < 7; i++) entry->registers[i] = 0;
  entry->registers[3] = kVmGlobalAddress;
  entry->registers[4] = entry->regionLength;
  entry->registers[5] = entry->execCount;
  if (flags & kRecordRegistersGiven) {
    uint32_t mask = readCodeBits(&reader, 7);
    for (int i = 0; i < 7; i++)
      if (mask & (1u << i)) entry->registers[i] = readNumber(&reader);
  }

  if (isNew) {
    uint32_t codeSize = readNumber(&reader);
    if (codeSize == 0 || codeSize >= kRecordFieldLimit) {
      discardPending(slot);
      return false;
    }
    DynArray<uint8_t> code(static_cast<int>(codeSize));
    for (uint32_t i = 0; i < codeSize; i++) code[i] = static_cast<uint8_t>(readCodeBits(&reader, 8));
    parseProgram(&vm->codeReader, code.data(), code.size(), &filter->program);
  }
  entry->program = &filter->program;
  int staticSize = filter->program.staticData.size();
  entry->staticData = staticSize > 0 && staticSize < kStaticDataLimit ? &filter->program.staticData : nullptr;

  // The fixed part holds R0..R6 as words at 0x00..0x18, the block length at 0x1C (the output-size
  // word) and the run count at 0x2C; everything else is zero.
  entry->globalData.resize(kFilterFixedGlobalSize);
  uint8_t* global = entry->globalData.data();
  fillMemory(global, 0, kFilterFixedGlobalSize);
  for (int i = 0; i < 7; i++) storeVmWord(global + i * 4, entry->registers[i]);
  storeVmWord(global + 0x1C, entry->regionLength);
  storeVmWord(global + 0x2C, entry->execCount);

  if (flags & kRecordUserData) {
    uint32_t dataSize = readNumber(&reader);
    if (dataSize >= kRecordFieldLimit) {
      discardPending(slot);
      return false;
    }
    // Runs copy no more than the global area holds; the rest is not kept.
    const uint32_t kept = dataSize < kVmGlobalAreaSize - kFilterFixedGlobalSize
                              ? dataSize
                              : kVmGlobalAreaSize - kFilterFixedGlobalSize;
    // Example: 10,000 bytes of user data keep 8,128 (0x2000 - 0x40); the dropped bytes are never
    // read from the record.
    entry->globalData.resize(kFilterFixedGlobalSize + static_cast<int>(kept));
    global = entry->globalData.data();
    for (uint32_t i = 0; i < kept; i++)
      global[kFilterFixedGlobalSize + i] = static_cast<uint8_t>(readCodeBits(&reader, 8));
  }
  return true;
}
