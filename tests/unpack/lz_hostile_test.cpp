// Streams made to cost more than the resource rule allows (see
// common/resource_limits.h): filters that state more output than the file
// declares, a queue of regions that never completes, programs that loop.
// Each test asserts the bound itself: bytes written, entries queued, units
// of filter work.
#include <gtest/gtest.h>

#include <string>

#include "common/resource_limits.h"
#include "lz_script.h"
#include "lz_test_support.h"
#include "pack/filter_record_writer.h"
#include "support/hostile_filters.h"
#include "unpack/filters.h"

namespace {

using Bytes = std::vector<uint8_t>;

using hostile::largeOutputProgram;
using hostile::loopProgram;
using hostile::returnProgram;

void addRecord(LzScript& s, int number, const Bytes& code, uint32_t start, uint32_t length) {
  EncodedFilterRecord record = encodeFilterRecord(hostile::region(number, code, start, length));
  s.encoder.filterRecord(record.flags, record.bytes);
}

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One program stating a large output, reused by one-byte regions of a
// one-byte file: nothing past the declared size is written.
TEST(LzHostile, FilteredOutputStopsAtTheDeclaredSize) {
  for (uint64_t destSize : {1u, 5u, 0x3C000u}) {
    LzScript s;
    s.tables();
    addRecord(s, 0, largeOutputProgram(), 0, 1);
    s.encoder.literal('a');
    for (int i = 0; i < 39; i++) {
      addRecord(s, -1, {}, 0, 1);
      s.encoder.literal('b');
    }
    s.encoder.endFile(false);
    Bytes out = decodeStream({{s.finishFile(), destSize, false}})[0];
    EXPECT_EQ(out.size(), destSize);
    EXPECT_EQ(out[0], 'a');
  }
}

// Regions far ahead of the data never complete, so their records pile up:
// the queue takes kMaxPendingFilters of them; one more ends the file.
TEST(LzHostile, PendingQueueIsBounded) {
  for (int records : {kMaxPendingFilters, kMaxPendingFilters + 1}) {
    LzScript s;
    s.tables();
    s.literals("before");
    addRecord(s, 0, returnProgram(), 0x300000, 1);
    for (int i = 1; i < records; i++) addRecord(s, -1, {}, 0x300000, 1);
    s.literals("after");
    s.encoder.endFile(false);
    Bytes out = decodeStream({{s.finishFile(), 100, false}})[0];
    EXPECT_EQ(textOf(out), records <= kMaxPendingFilters ? "beforeafter" : "before") << records;
  }
}

// The queue holds no more entries than its bound, keeps only the user data
// a run can see, and reuses the slots of entries that have run.
TEST(LzHostile, QueueEntriesAreBoundedInNumberAndSize) {
  FilterVm vm;
  FilterState state;
  FilterRecordSpec first;
  first.number = 0;
  first.code = returnProgram();
  first.blockLength = 1;
  first.giveUserData = true;
  first.userData.assign(0xFFFF, 0xAB);
  EncodedFilterRecord record = encodeFilterRecord(first);
  FilterRecordSpec again;
  again.giveLength = false;
  EncodedFilterRecord reuse = encodeFilterRecord(again);
  auto add = [&](const EncodedFilterRecord& r) {
    return state.addFilter(&vm, r.flags, r.bytes.data(), static_cast<int>(r.bytes.size()), 0, 0);
  };
  ASSERT_TRUE(add(record));
  EXPECT_EQ(state.pending[0]->globalData.size(), static_cast<int>(kVmGlobalAreaSize));
  for (int i = 1; i < kMaxPendingFilters; i++) ASSERT_TRUE(add(reuse)) << i;
  EXPECT_FALSE(add(reuse));
  EXPECT_EQ(state.liveCount(), kMaxPendingFilters);
  // Entries that ran leave room; the slots stay within twice the entries.
  int oldest = 0;
  for (int round = 0; round < 3 * kMaxPendingFilters; round++) {
    while (state.pending[oldest] == nullptr) oldest++;
    state.discardPending(oldest);
    const int slots = state.pendingCount();
    ASSERT_TRUE(add(reuse)) << round;
    if (state.pendingCount() <= slots) oldest = 0;  // the empty slots went
    ASSERT_LE(state.pendingCount(), 2 * state.liveCount() + 1);
  }
}

// Each new looping program would get the full budget of a run; the file's
// allowance bounds them all together, and a file that spends it is
// damaged: nothing more is written.
TEST(LzHostile, FilterWorkIsBoundedByTheDeclaredSize) {
  LzScript s;
  s.tables();
  for (int i = 0; i < 3; i++) {
    addRecord(s, i, loopProgram(), 0, 1);
    s.encoder.literal('x');
  }
  s.encoder.endFile(false);
  DecoderRig rig;
  Bytes out = rig.decode({s.finishFile(), 1, false});
  EXPECT_TRUE(out.empty());
  EXPECT_LE(rig.decoder->filterWorkDone(), kFilterWorkBase + kFilterWorkPerByte * 1 + 2);
}

// A file whose allowance covers a whole run keeps the run's own budget: the
// loop stops there, the program is disabled and the block is written as
// the program left it; decoding goes on.
TEST(LzHostile, AnAllowanceAboveOneRunKeepsTheRunBudget) {
  LzScript s;
  s.tables();
  s.literals("ab");
  addRecord(s, 0, loopProgram(), 0, 1);
  s.literals("cd");
  addRecord(s, -1, {}, 0, 1);
  s.literals("ef");
  s.encoder.endFile(false);
  const uint64_t declared = 2 * uint64_t(kVmInstructionBudget) / kFilterWorkPerByte;
  DecoderRig rig;
  Bytes out = rig.decode({s.finishFile(), declared, false});
  EXPECT_EQ(textOf(out), "abcdef");
  EXPECT_GE(rig.decoder->filterWorkDone(), uint64_t(kVmInstructionBudget));
  EXPECT_LE(rig.decoder->filterWorkDone(), uint64_t(kVmInstructionBudget) + 16);
}

}  // namespace
