// Running interpreted filter programs over a block: the registers and the
// global area a run starts with, the output range, and a program that fails.
#include <gtest/gtest.h>

#include <vector>

#include "unpack/filter_test_support.h"
#include "unpack/vm_test_support.h"

namespace {

using filtertest::FilterRun;
using filtertest::recordFor;
using Bytes = std::vector<uint8_t>;

Bytes returnOnly() {
  VmAssembler assembler;
  assembler.emit(kVmRet);
  return assembler.build();
}

TEST(FilterRun, RetOnlyLeavesTheBlockUnchanged) {
  FilterRun run;
  ASSERT_TRUE(run.add(recordFor(returnOnly(), 5)));
  Bytes block = {1, 2, 3, 4, 5};
  EXPECT_EQ(run.run(block), block);
  EXPECT_EQ(run.lastEntry()->outputStart, 0u);
}

// An interpreted filter: XOR every byte of the block with 0x55, using R4
// (the block length) as its count.
TEST(FilterRun, InterpretedTransform) {
  VmAssembler assembler;
  int loop = assembler.newLabel();
  int done = assembler.newLabel();
  assembler.emit(kVmMov, vmReg(0), vmImm(0));
  assembler.bind(loop);
  assembler.emit(kVmCmp, vmReg(0), vmReg(4));
  assembler.jump(kVmJae, done);
  assembler.emitByte(kVmXor, vmMem(0), vmImm(0x55));
  assembler.emit(kVmInc, vmReg(0));
  assembler.jump(kVmJmp, loop);
  assembler.bind(done);
  assembler.emit(kVmRet);
  FilterRun run;
  ASSERT_TRUE(run.add(recordFor(assembler.build(), 1000)));
  Bytes block(1000);
  for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<uint8_t>(i);
  Bytes out = run.run(block);
  ASSERT_EQ(out.size(), block.size());
  for (size_t i = 0; i < block.size(); i++) ASSERT_EQ(out[i], block[i] ^ 0x55) << i;
}

// A program states its output: here the block reversed at 0x10000, with a
// size of its own.
TEST(FilterRun, ProgramChoosesItsOutputRange) {
  VmAssembler assembler;
  int loop = assembler.newLabel();
  assembler.emit(kVmMov, vmReg(0), vmImm(0));        // source index
  assembler.emit(kVmMov, vmReg(1), vmImm(0x10000));  // destination, from the end
  assembler.emit(kVmAdd, vmReg(1), vmReg(4));
  assembler.bind(loop);
  assembler.emit(kVmDec, vmReg(1));
  assembler.emit(kVmMovzx, vmReg(2), vmMem(0));
  assembler.emitByte(kVmMov, vmMem(1), vmReg(2));
  assembler.emit(kVmInc, vmReg(0));
  assembler.emit(kVmCmp, vmReg(0), vmReg(4));
  assembler.jump(kVmJb, loop);
  assembler.emit(kVmMov, vmAbs(kVmOutputStartAddress), vmImm(0x10000));
  assembler.emit(kVmSub, vmMem(3, 0x1C), vmImm(1));  // R3 is the global area: size - 1
  assembler.emit(kVmRet);
  FilterRun run;
  ASSERT_TRUE(run.add(recordFor(assembler.build(), 6)));
  EXPECT_EQ(run.run({1, 2, 3, 4, 5, 6}), (Bytes{6, 5, 4, 3, 2}));
}

// What a run starts with: registers from the record, R6 and the global
// words 0x24/0x28 from the file position, R7 at the top, the global data
// at 0x3C000 and the static data right behind it.
TEST(FilterRun, RegistersGlobalAndStaticData) {
  VmAssembler assembler;
  assembler.setStaticData({0xA1, 0xA2, 0xA3});
  for (int i = 0; i < 8; i++) assembler.emit(kVmMov, vmAbs(0x100 + 4 * i), vmReg(i));
  assembler.emit(kVmPushf);
  assembler.emit(kVmPop, vmAbs(0x120));
  assembler.emit(kVmRet);
  FilterRun run;
  FilterRecordSpec spec = recordFor(assembler.build(), 16);
  spec.registerMask = 0x03;
  spec.registers[0] = 111;
  spec.registers[1] = 222;
  spec.giveUserData = true;
  spec.userData = {0xD0, 0xD1};
  ASSERT_TRUE(run.add(spec));
  run.vm.flags = kVmCarryFlag;
  run.run(Bytes(16, 0), 0x123456789AULL);
  const uint32_t expected[8] = {111, 222, 0, kVmGlobalAddress, 16, 0, 0x3456789A, kVmMemorySize};
  for (int i = 0; i < 8; i++) EXPECT_EQ(loadVmWord(run.vm.memory + 0x100 + 4 * i), expected[i]) << i;
  EXPECT_EQ(loadVmWord(run.vm.memory + 0x120), 0u);
  const uint8_t* global = run.vm.memory + kVmGlobalAddress;
  EXPECT_EQ(loadVmWord(global + 0x00), 111u);
  EXPECT_EQ(loadVmWord(global + 0x1C), 16u);
  EXPECT_EQ(loadVmWord(global + 0x24), 0x3456789Au);
  EXPECT_EQ(loadVmWord(global + 0x28), 0x12u);
  EXPECT_EQ(global[0x40], 0xD0);
  EXPECT_EQ(global[0x41], 0xD1);
  EXPECT_EQ(global[0x42], 0xA1);
  EXPECT_EQ(global[0x44], 0xA3);
}

// A run that exhausts its budget keeps the output range it left in memory;
// the filter number is disabled, so its next run writes the block as is.
TEST(FilterRun, FailedProgramIsDisabled) {
  VmAssembler assembler;
  int loop = assembler.newLabel();
  assembler.emit(kVmMov, vmAbs(kVmOutputStartAddress), vmImm(2));
  assembler.emit(kVmMov, vmAbs(kVmOutputSizeAddress), vmImm(3));
  assembler.bind(loop);
  assembler.jump(kVmJmp, loop);
  FilterRun run;
  ASSERT_TRUE(run.add(recordFor(assembler.build(), 8)));
  Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(run.run(block), (Bytes{3, 4, 5}));
  EXPECT_EQ(run.state.filters[0]->program.instructions[0].opcode, kVmRet);

  FilterRecordSpec again;
  again.blockLength = 8;
  ASSERT_TRUE(run.add(again));
  EXPECT_EQ(run.run(block), block);
}

// Memory is not cleared between runs: a program sees what an earlier run
// left outside the areas a run overwrites.
TEST(FilterRun, MemoryPersistsBetweenRuns) {
  VmAssembler assembler;
  assembler.emit(kVmInc, vmAbs(0x20000));
  assembler.emit(kVmMov, vmAbs(0), vmAbs(0x20000));
  assembler.emit(kVmRet);
  FilterRun run;
  ASSERT_TRUE(run.add(recordFor(assembler.build(), 4)));
  EXPECT_EQ(run.run(Bytes(4, 0)), (Bytes{1, 0, 0, 0}));
  FilterRecordSpec again;
  again.blockLength = 4;
  ASSERT_TRUE(run.add(again));
  EXPECT_EQ(run.run(Bytes(4, 0)), (Bytes{2, 0, 0, 0}));
}

// A run continues where copyToMemory left a filtered output: copying an
// output range onto address 0 (overlapping) moves it correctly.
TEST(FilterRun, CopyToMemoryOverlapping) {
  FilterVm vm;
  vm.prepare();
  for (int i = 0; i < 100; i++) vm.memory[50 + i] = static_cast<uint8_t>(i);
  vm.copyToMemory(0, vm.memory + 50, 100);
  for (int i = 0; i < 100; i++) ASSERT_EQ(vm.memory[i], i);
  vm.copyToMemory(0, vm.memory, 100);  // the source itself: nothing to do
  EXPECT_EQ(vm.memory[99], 99);
}

}  // namespace
