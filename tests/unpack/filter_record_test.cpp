// Filter records: numbering, the pending queue, block lengths, registers,
// global and user data, and the failures that end a file's decoding.
#include <gtest/gtest.h>

#include <vector>

#include "pack/filter_record_writer.h"
#include "pack/standard_filter_code.h"
#include "pack/vm_assembler.h"
#include "unpack/filters.h"

namespace {

std::vector<uint8_t> returnProgram() {
  VmAssembler assembler;
  assembler.emit(kVmRet);
  return assembler.build();
}

class FilterRecords : public ::testing::Test {
 protected:
  bool add(const FilterRecordSpec& spec, uint32_t unpPos = 0, uint32_t flushedPos = 0) {
    EncodedFilterRecord record = encodeFilterRecord(spec);
    return state.addFilter(&vm, record.flags, record.bytes.data(), static_cast<int>(record.bytes.size()), unpPos,
                           flushedPos);
  }
  // A record for filter `number` with its code when the number is new.
  FilterRecordSpec spec(int number, uint32_t start, uint32_t length, bool withCode) {
    FilterRecordSpec s;
    s.number = number;
    s.blockStart = start;
    s.blockLength = length;
    if (withCode) s.code = returnProgram();
    return s;
  }
  PendingFilter* last() {
    for (int i = state.pendingCount() - 1; i >= 0; i--)
      if (state.pending[i] != nullptr) return state.pending[i];
    return nullptr;
  }
  uint32_t globalWord(const PendingFilter* entry, int offset) {
    return loadVmWord(entry->globalData.data() + offset);
  }

  FilterVm vm;
  FilterState state;
};

TEST_F(FilterRecords, FirstRecordPreparesTheMachineAndQueuesAnEntry) {
  EXPECT_FALSE(vm.prepared());
  ASSERT_TRUE(add(spec(0, 100, 5000, true), 1000, 1000));
  EXPECT_TRUE(vm.prepared());
  ASSERT_EQ(state.filters.size(), 1);
  ASSERT_EQ(state.pendingCount(), 1);
  PendingFilter* entry = state.pending[0];
  EXPECT_EQ(entry->regionStart, 1100u);
  EXPECT_EQ(entry->regionLength, 5000u);
  EXPECT_EQ(entry->execCount, 0u);
  EXPECT_FALSE(entry->nextWindow);
  EXPECT_EQ(entry->program, &state.filters[0]->program);
  // Default registers and the global data that mirrors them.
  const uint32_t registers[7] = {0, 0, 0, 0x3C000, 5000, 0, 0};
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(entry->registers[i], registers[i]) << i;
    EXPECT_EQ(globalWord(entry, i * 4), registers[i]) << i;
  }
  ASSERT_EQ(entry->globalData.size(), 64);
  EXPECT_EQ(globalWord(entry, 0x1C), 5000u);
  EXPECT_EQ(globalWord(entry, 0x20), 0u);
  EXPECT_EQ(globalWord(entry, 0x2C), 0u);
  EXPECT_EQ(state.lastFilter, 0u);
}

// Reusing a number counts executions and, without a length, takes the last
// length of that number; without a number the last filter is meant.
TEST_F(FilterRecords, ReuseCountsAndRemembersTheLength) {
  ASSERT_TRUE(add(spec(0, 0, 300, true)));
  ASSERT_TRUE(add(spec(1, 0, 700, true)));
  FilterRecordSpec again = spec(0, 10, 0, false);
  again.giveLength = false;
  ASSERT_TRUE(add(again));
  EXPECT_EQ(last()->regionLength, 300u);
  EXPECT_EQ(last()->execCount, 1u);
  EXPECT_EQ(last()->registers[5], 1u);
  EXPECT_EQ(globalWord(last(), 0x2C), 1u);

  FilterRecordSpec implicit = spec(-1, 20, 0, false);
  implicit.giveLength = false;
  ASSERT_TRUE(add(implicit));
  EXPECT_EQ(last()->program, &state.filters[0]->program);
  EXPECT_EQ(last()->execCount, 2u);
  EXPECT_EQ(last()->regionLength, 300u);
  EXPECT_EQ(state.filters.size(), 2);
}

// The number equal to the count of filters creates one; a number beyond it
// fails and leaves the queue as it was.
TEST_F(FilterRecords, NumbersBeyondTheNextFail) {
  ASSERT_TRUE(add(spec(0, 0, 10, true)));
  ASSERT_TRUE(add(spec(1, 0, 10, true)));
  ASSERT_TRUE(add(spec(2, 0, 10, true)));
  EXPECT_EQ(state.filters.size(), 3);
  EXPECT_FALSE(add(spec(4, 0, 10, true)));
  EXPECT_EQ(state.filters.size(), 3);
  EXPECT_EQ(state.pendingCount(), 3);
}

// Filter number 0 written explicitly discards everything and starts afresh.
TEST_F(FilterRecords, NumberZeroResetsEveryFilter) {
  ASSERT_TRUE(add(spec(0, 0, 10, true)));
  ASSERT_TRUE(add(spec(1, 0, 20, true)));
  FilterRecordSpec reset = spec(-1, 5, 30, true);
  reset.resetAll = true;
  ASSERT_TRUE(add(reset));
  EXPECT_EQ(state.filters.size(), 1);
  EXPECT_EQ(state.oldBlockLengths.size(), 1);
  ASSERT_EQ(state.pendingCount(), 1);
  EXPECT_EQ(state.pending[0]->regionLength, 30u);
  EXPECT_EQ(state.pending[0]->execCount, 0u);
}

// Flag 0x40 adds 258 to the start; starts wrap around the 4 MB window.
TEST_F(FilterRecords, StartsAreWindowPositions) {
  FilterRecordSpec s = spec(0, 1000, 10, true);
  s.startMinus258 = true;
  ASSERT_TRUE(add(s, 0x3FFF00));
  EXPECT_EQ(last()->regionStart, (0x3FFF00u + 1000) & 0x3FFFFF);
}

struct NextWindowCase {
  uint32_t unpPos, flushedPos, start;
  bool nextWindow;
};

// The region lies beyond the data the next flush sees when its start
// reaches the unflushed data ahead of the write position (the window wrapped).
const NextWindowCase kNextWindowCases[] = {
    {5000, 5000, 100000, false},   // all flushed
    {5000, 1000, 100000, false},   // unflushed data lies behind
    {1000, 5000, 3999, false},     // before the old data ahead
    {1000, 5000, 4000, true},      // at it
    {1000, 5000, 9000, true},      // beyond it
    {0x3FFF00, 0x100, 0x1FF, false},  // distance across the window end
    {0x3FFF00, 0x100, 0x200, true},
};

TEST_F(FilterRecords, NextWindowMark) {
  for (const NextWindowCase& c : kNextWindowCases) {
    ASSERT_TRUE(add(spec(-1, c.start, 10, state.filters.size() == 0), c.unpPos, c.flushedPos));
    EXPECT_EQ(last()->nextWindow, c.nextWindow) << c.unpPos << " " << c.flushedPos << " " << c.start;
  }
}

TEST_F(FilterRecords, RegistersAndUserData) {
  FilterRecordSpec s = spec(0, 0, 4096, true);
  s.registerMask = 0x41;  // R0 and R6
  s.registers[0] = 0x12345678;
  s.registers[6] = 77;
  s.giveUserData = true;
  for (int i = 0; i < 300; i++) s.userData.push_back(static_cast<uint8_t>(i * 7));
  ASSERT_TRUE(add(s));
  PendingFilter* entry = last();
  EXPECT_EQ(entry->registers[0], 0x12345678u);
  EXPECT_EQ(entry->registers[3], 0x3C000u);
  EXPECT_EQ(entry->registers[6], 77u);
  EXPECT_EQ(globalWord(entry, 0), 0x12345678u);
  EXPECT_EQ(globalWord(entry, 0x18), 77u);
  ASSERT_EQ(entry->globalData.size(), 64 + 300);
  for (int i = 0; i < 300; i++) ASSERT_EQ(entry->globalData[64 + i], static_cast<uint8_t>(i * 7));
}

TEST_F(FilterRecords, StaticDataIsKeptWhenSmall) {
  for (int size : {1, 8191, 8192}) {
    VmAssembler assembler;
    assembler.setStaticData(std::vector<uint8_t>(size, 0x5A));
    assembler.emit(kVmRet);
    FilterRecordSpec s = spec(static_cast<int>(state.filters.size()), 0, 10, false);
    s.code = assembler.build();
    ASSERT_TRUE(add(s));
    EXPECT_EQ(last()->staticData != nullptr ? last()->staticData->size() : 0, size < 8192 ? size : 0) << size;
  }
}

TEST_F(FilterRecords, FailuresLeaveNoRunnableEntry) {
  ASSERT_TRUE(add(spec(0, 0, 10, true)));
  // A new filter whose code size reads as 0.
  FilterRecordSpec noCode = spec(1, 0, 10, false);
  EXPECT_FALSE(add(noCode));
  // A code size of 65,536 (written by hand: the writer refuses nothing).
  FilterRecordSpec hugeCode = spec(2, 0, 10, false);
  hugeCode.code.assign(0x10000, 0);
  EXPECT_FALSE(add(hugeCode));
  // User data of 65,536 bytes.
  FilterRecordSpec hugeData = spec(0, 0, 10, false);
  hugeData.giveUserData = true;
  hugeData.userData.assign(0x10000, 1);
  EXPECT_FALSE(add(hugeData));
  for (int i = 0; i < state.pendingCount(); i++)
    if (i > 0) EXPECT_EQ(state.pending[i], nullptr) << i;
  ASSERT_NE(state.pending[0], nullptr);
}

// A filter whose first record failed has no instructions; running a later
// record of that number (solid continuation) leaves the block unchanged.
TEST_F(FilterRecords, FilterWithoutCodeRunsAsRet) {
  EXPECT_FALSE(add(spec(0, 0, 10, false)));
  ASSERT_EQ(state.filters.size(), 1);
  ASSERT_TRUE(add(spec(0, 0, 16, false)));
  PendingFilter* entry = last();
  vm.copyToMemory(0, reinterpret_cast<const uint8_t*>("0123456789abcdef"), 16);
  vm.runFilter(entry, 0);
  EXPECT_EQ(entry->outputStart, 0u);
  EXPECT_EQ(entry->outputSize, 16u);
}

// Empty slots (entries the flush has run) are squeezed out before a new
// entry is queued; the order stays.
TEST_F(FilterRecords, QueueCompactsEmptySlots) {
  ASSERT_TRUE(add(spec(0, 1, 10, true)));
  ASSERT_TRUE(add(spec(0, 2, 10, false)));
  ASSERT_TRUE(add(spec(0, 3, 10, false)));
  state.discardPending(0);
  state.discardPending(2);
  ASSERT_TRUE(add(spec(0, 4, 10, false)));
  ASSERT_EQ(state.pendingCount(), 2);
  EXPECT_EQ(state.pending[0]->regionStart, 2u);
  EXPECT_EQ(state.pending[1]->regionStart, 4u);
}

// The entry after a slot emptied since the latest record is not its
// follower (the queue has a gap there); once another record comes, the gap
// is gone, whether or not the slots have moved yet.
TEST_F(FilterRecords, FollowerIsTheNextEntryAsTheLatestRecordLeftTheQueue) {
  ASSERT_TRUE(add(spec(0, 1, 10, true)));
  ASSERT_TRUE(add(spec(0, 2, 10, false)));
  ASSERT_TRUE(add(spec(0, 3, 10, false)));
  PendingFilter* third = state.pending[2];
  state.discardPending(1);
  EXPECT_EQ(state.followingSlot(0), -1);
  ASSERT_TRUE(add(spec(0, 4, 10, false)));
  ASSERT_GE(state.followingSlot(0), 1);
  EXPECT_EQ(state.pending[state.followingSlot(0)], third);
  EXPECT_EQ(state.followingSlot(state.pendingCount() - 1), -1);
}

TEST_F(FilterRecords, ResetDiscardsEverything) {
  ASSERT_TRUE(add(spec(0, 1, 10, true)));
  ASSERT_TRUE(add(spec(1, 1, 10, true)));
  state.resetFilters();
  EXPECT_EQ(state.filters.size(), 0);
  EXPECT_EQ(state.pendingCount(), 0);
  EXPECT_EQ(state.oldBlockLengths.size(), 0);
  EXPECT_EQ(state.lastFilter, 0u);
  EXPECT_FALSE(add(spec(1, 0, 10, true)));
}

// A record longer than the 32,768 bytes the reader holds is accepted without
// reading outside them; of its user data only what the global area holds is
// kept, since no run sees more.
TEST_F(FilterRecords, UserDataIsKeptUpToTheGlobalArea) {
  FilterRecordSpec s = spec(0, 0, 10, true);
  s.giveUserData = true;
  s.userData.assign(40000, 0xEE);
  ASSERT_TRUE(add(s));
  PendingFilter* entry = last();
  ASSERT_EQ(entry->globalData.size(), static_cast<int>(kVmGlobalAreaSize));
  EXPECT_EQ(entry->globalData[64], 0xEE);
  EXPECT_EQ(entry->globalData[kVmGlobalAreaSize - 1], 0xEE);
}

// The framed form carries the record length in the flags byte's low bits,
// or in one or two bytes after it.
TEST(FilterRecordFraming, LengthForms) {
  for (size_t length : {1u, 6u, 7u, 262u, 263u, 5000u}) {
    EncodedFilterRecord record{0xA8, std::vector<uint8_t>(length, 0x33)};
    std::vector<uint8_t> framed = frameFilterRecord(record);
    uint8_t flags = framed[0];
    EXPECT_EQ(flags & 0xF8, 0xA8);
    size_t header = 1;
    size_t decoded = (flags & 7) + 1;
    if (decoded == 7) decoded = framed[header++] + 7;
    else if (decoded == 8) {
      decoded = framed[1] << 8 | framed[2];
      header = 3;
    }
    EXPECT_EQ(decoded, length);
    EXPECT_EQ(framed.size(), header + length);
  }
}

}  // namespace
