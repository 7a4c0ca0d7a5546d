// Parameters that a damaged or hostile record can give the standard filters
// and the machine: whatever they hold, filters write only where their
// output belongs and every access stays inside the VM memory (the sanitizer
// build checks the reads).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "unpack/filter_test_support.h"
#include "unpack/vm_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

const uint32_t kHostileWords[] = {0, 1, 2, 3, 4, 5, 6, 0x100, 0x1DFFF, 0x1E000, 0x3FFFF,
                                  0x7FFFFFFF, 0x80000000, 0xFFFFFFFD, 0xFFFFFFFF};

// Memory with a pattern, restored after every run so that each run starts
// from the same state.
class PatternMachine {
 public:
  PatternMachine() : pattern_(kVmMemorySize + kVmMemorySlack) {
    for (size_t i = 0; i < pattern_.size(); i++) pattern_[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  }

  // Runs one standard filter with the registers given; true when nothing
  // outside [from, to) changed except the two output words.
  bool writesOnlyWithin(int kind, uint32_t dataSize, uint32_t r0, uint32_t r1, uint32_t from, uint32_t to) {
    FilterVm& vm = machine_.vm;
    std::memcpy(vm.memory, pattern_.data(), pattern_.size());
    vm.registers[0] = r0;
    vm.registers[1] = r1;
    vm.registers[4] = dataSize;
    vm.registers[6] = r1;  // the file offset of the x86 and Itanium filters
    vm.runStandard(kind);
    if (to < from) to = from;
    return same(0, from) && same(to, kVmOutputSizeAddress) &&
           same(kVmOutputStartAddress + 4, kVmMemorySize + kVmMemorySlack);
  }
  uint32_t word(uint32_t address) const { return machine_.word(address); }

 private:
  bool same(uint32_t from, uint32_t to) const {
    return from >= to || std::memcmp(machine_.vm.memory + from, pattern_.data() + from, to - from) == 0;
  }

  vmtest::Machine machine_;
  Bytes pattern_;
};

TEST(HostileFilters, RgbWidthAndPosition) {
  PatternMachine machine;
  for (uint32_t dataSize : {0u, 1u, 2u, 3u, 7u, 600u, 0x1DFFFu}) {
    for (uint32_t width : kHostileWords) {
      for (uint32_t posR : {0u, 2u, 3u, 0x1DFFFu, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
        EXPECT_TRUE(machine.writesOnlyWithin(kStandardRgb, dataSize, width, posR, dataSize, 2 * dataSize))
            << dataSize << " " << width << " " << posR;
      }
    }
  }
}

TEST(HostileFilters, AudioAndDeltaChannels) {
  PatternMachine machine;
  for (int kind : {kStandardAudio, kStandardDelta}) {
    for (uint32_t dataSize : {0u, 1u, 5u, 1000u, 0x1DFFFu}) {
      for (uint32_t channels : kHostileWords) {
        EXPECT_TRUE(machine.writesOnlyWithin(kind, dataSize, channels, 0, dataSize, 2 * dataSize))
            << kind << " " << dataSize << " " << channels;
      }
    }
  }
}

TEST(HostileFilters, InPlaceFiltersStayInTheBlock) {
  PatternMachine machine;
  for (int kind : {kStandardX86Call, kStandardX86CallJump, kStandardItaniumBranch}) {
    for (uint32_t dataSize : {0u, 4u, 5u, 21u, 22u, 1000u, 0x3BFFFu, 0x3C000u, 0xFFFFFFFFu}) {
      for (uint32_t fileOffset : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        uint32_t end = dataSize < 0x3C000 ? dataSize : 0;
        EXPECT_TRUE(machine.writesOnlyWithin(kind, dataSize, 0, fileOffset, 0, end))
            << kind << " " << dataSize << " " << fileOffset;
      }
    }
  }
}

TEST(HostileFilters, TextCaseEndingInAnEscape) {
  for (uint32_t dataSize : {1u, 2u, 0x1DFFFu, 0x1E000u, 0xFFFFFFFFu}) {
    vmtest::Machine machine;
    fillMemory(machine.vm.memory, 2, kVmMemorySize);
    machine.vm.registers[4] = dataSize;
    machine.vm.runStandard(kStandardTextCase);
    uint32_t expectedSize = dataSize < 0x1E000 ? (dataSize + 1) / 2 : 0;
    EXPECT_EQ(machine.word(kVmOutputSizeAddress), dataSize < 0x1E000 ? expectedSize : 0x02020202u);
  }
}

// A program's output range is clipped to memory: a range reaching the end
// becomes empty, and start and size are taken modulo the memory size.
TEST(HostileFilters, OutputRangesStayInMemory) {
  struct RangeCase {
    uint32_t start, size, wantStart, wantSize;
  };
  const RangeCase cases[] = {
      {0x3FFF0, 0x0F, 0x3FFF0, 0x0F}, {0x3FFF0, 0x10, 0, 0},          {0x40010, 0x20, 0x10, 0x20},
      {0x10, 0xFFFFFFFF, 0, 0},       {0xFFFFFFFF, 1, 0, 0},          {0, 0x3FFFF, 0, 0x3FFFF},
  };
  for (const RangeCase& c : cases) {
    VmAssembler assembler;
    assembler.emit(kVmMov, vmAbs(kVmOutputStartAddress), vmImm(c.start));
    assembler.emit(kVmMov, vmAbs(kVmOutputSizeAddress), vmImm(c.size));
    assembler.emit(kVmRet);
    filtertest::FilterRun run;
    ASSERT_TRUE(run.add(filtertest::recordFor(assembler.build(), 16)));
    run.run(Bytes(16, 1));
    EXPECT_EQ(run.lastEntry()->outputStart, c.wantStart) << c.start << " " << c.size;
    EXPECT_EQ(run.lastEntry()->outputSize, c.wantSize) << c.start << " " << c.size;
  }
}

// Blocks and user data beyond what memory and the global area hold are cut
// to fit.
TEST(HostileFilters, OversizedBlockAndGlobalData) {
  filtertest::FilterRun run;
  FilterRecordSpec spec = filtertest::recordFor(standardFilterCode(kStandardDelta), 0xFFFFFFF0);
  spec.giveUserData = true;
  spec.userData.assign(0xFFFF, 0xAB);
  ASSERT_TRUE(run.add(spec));
  Bytes huge(0x50000, 0x11);
  run.vm.copyToMemory(0, huge.data(), static_cast<uint32_t>(huge.size()));
  run.vm.copyToMemory(0x3FFFF, huge.data(), 0xFFFFFFFF);
  run.vm.copyToMemory(0x40000, huge.data(), 1);  // outside memory: nothing
  EXPECT_EQ(run.vm.memory[0x40000], 0);
  run.vm.runFilter(run.lastEntry(), 0);
  // The global area got the first 0x2000 bytes of global data, the rest of
  // the memory is as copied.
  EXPECT_EQ(run.vm.memory[kVmGlobalAddress + 0x1FFF], 0xAB);
  EXPECT_EQ(run.vm.memory[kVmGlobalAddress + 0x2000], 0x11);
  EXPECT_EQ(run.lastEntry()->outputSize, 0u);
}

// Random record bytes, random blocks: records are accepted or refused, and
// every accepted one runs inside the machine.
TEST(HostileFilters, RandomRecordsRunSafely) {
  std::mt19937 random(99);
  filtertest::FilterRun run;
  int runs = 0;
  for (int round = 0; round < 300; round++) {
    Bytes record(1 + random() % 40);
    for (uint8_t& byte : record) byte = static_cast<uint8_t>(random());
    // Mostly records without a filter number, which always name a filter.
    uint8_t flags = static_cast<uint8_t>(random() & (round % 4 == 0 ? 0xF8 : 0x78));
    if (!run.state.addFilter(&run.vm, flags, record.data(), static_cast<int>(record.size()), random() & 0x3FFFFF,
                             random() & 0x3FFFFF))
      continue;
    PendingFilter* entry = run.lastEntry();
    ASSERT_NE(entry, nullptr);
    Bytes block(random() % 5000, static_cast<uint8_t>(round));
    run.vm.copyToMemory(0, block.data(), static_cast<uint32_t>(block.size()));
    run.vm.runFilter(entry, random());
    EXPECT_LT(entry->outputStart + entry->outputSize, kVmMemorySize);
    run.state.discardPending(run.state.pendingCount() - 1);
    runs++;
  }
  EXPECT_GT(runs, 30);
}

}  // namespace
