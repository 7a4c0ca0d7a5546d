// Control flow, the stack, the instruction budget and the memory rules of
// the filter machine.
#include <gtest/gtest.h>

#include "unpack/vm_test_support.h"

namespace {

using vmtest::Machine;
using vmtest::ParsedProgram;

const uint32_t CF = kVmCarryFlag;
const uint32_t ZF = kVmZeroFlag;
const uint32_t SF = kVmSignFlag;

struct JumpCase {
  int opcode;
  uint32_t flags;
  bool taken;
};

const JumpCase kJumpCases[] = {
    {kVmJmp, 0, true},        {kVmJz, ZF, true},       {kVmJz, CF | SF, false}, {kVmJnz, 0, true},
    {kVmJnz, ZF, false},      {kVmJs, SF, true},       {kVmJs, CF | ZF, false}, {kVmJns, CF | ZF, true},
    {kVmJns, SF, false},      {kVmJb, CF, true},       {kVmJb, ZF | SF, false}, {kVmJbe, CF, true},
    {kVmJbe, ZF, true},       {kVmJbe, SF, false},     {kVmJa, SF, true},       {kVmJa, CF, false},
    {kVmJa, ZF, false},       {kVmJae, ZF | SF, true}, {kVmJae, CF, false},
};

// jcc over "mov r0, 1": r0 stays 0 when the jump is taken.
TEST(VmJump, ConditionsFollowTheFlags) {
  for (const JumpCase& c : kJumpCases) {
    VmAssembler assembler;
    int skip = assembler.newLabel();
    assembler.jump(c.opcode, skip);
    assembler.emit(kVmMov, vmReg(0), vmImm(1));
    assembler.bind(skip);
    assembler.emit(kVmMov, vmReg(1), vmImm(2));
    assembler.emit(kVmRet);
    Machine machine;
    machine.vm.flags = c.flags;
    EXPECT_TRUE(machine.run(assembler));
    EXPECT_EQ(machine.vm.registers[0], c.taken ? 0u : 1u) << "opcode " << c.opcode << " flags " << c.flags;
    EXPECT_EQ(machine.vm.registers[1], 2u);
  }
}

// A count-down loop: dec sets ZF at zero, jnz goes back to a label.
TEST(VmJump, LoopRunsTheRightNumberOfTimes) {
  VmAssembler assembler;
  int loop = assembler.newLabel();
  assembler.emit(kVmMov, vmReg(0), vmImm(10));
  assembler.bind(loop);
  assembler.emit(kVmAdd, vmReg(1), vmImm(3));
  assembler.emit(kVmDec, vmReg(0));
  assembler.jump(kVmJnz, loop);
  assembler.emit(kVmRet);
  Machine machine;
  EXPECT_TRUE(machine.run(assembler));
  EXPECT_EQ(machine.vm.registers[1], 30u);
}

// A target from a register, and a target beyond the last instruction ends
// the program with success.
TEST(VmJump, TargetsFromRegistersAndBeyondTheEnd) {
  VmAssembler assembler;
  assembler.emit(kVmJmp, vmReg(2));              // 0
  assembler.emit(kVmMov, vmReg(0), vmImm(1));    // 1
  assembler.emit(kVmMov, vmReg(1), vmImm(2));    // 2
  assembler.emit(kVmRet);                        // 3
  ParsedProgram program(assembler.build());
  Machine machine;
  machine.vm.registers[2] = 2;
  EXPECT_TRUE(machine.run(program));
  EXPECT_EQ(machine.vm.registers[0], 0u);
  EXPECT_EQ(machine.vm.registers[1], 2u);

  Machine beyond;
  beyond.vm.registers[2] = 1000;
  EXPECT_TRUE(beyond.run(program));
  EXPECT_EQ(beyond.vm.registers[0], 0u);
  EXPECT_EQ(beyond.vm.registers[1], 0u);
}

TEST(VmCall, CallPushesTheReturnIndexAndRetComesBack) {
  VmAssembler assembler;
  int function = assembler.newLabel();
  assembler.jump(kVmCall, function);             // 0
  assembler.emit(kVmMov, vmReg(1), vmMem(7, -4u));  // 1: the return index is still below R7
  assembler.emit(kVmRet);                        // 2: R7 back at the top: the end
  assembler.bind(function);
  assembler.emit(kVmMov, vmReg(0), vmMem(7));    // 3
  assembler.emit(kVmMov, vmReg(2), vmReg(7));    // 4
  assembler.emit(kVmRet);                        // 5
  Machine machine;
  EXPECT_TRUE(machine.run(assembler));
  EXPECT_EQ(machine.vm.registers[0], 1u);
  EXPECT_EQ(machine.vm.registers[1], 1u);
  EXPECT_EQ(machine.vm.registers[2], kVmMemorySize - 4);
  EXPECT_EQ(machine.vm.registers[7], kVmMemorySize);
}

// ret below the top of memory pops its target; a popped index beyond the
// program ends it with success.
TEST(VmCall, RetToAPushedIndexOrBeyondTheEnd) {
  VmAssembler assembler;
  assembler.emit(kVmPush, vmReg(3));             // 0
  assembler.emit(kVmRet);                        // 1
  assembler.emit(kVmMov, vmReg(0), vmImm(7));    // 2
  assembler.emit(kVmRet);                        // 3
  ParsedProgram program(assembler.build());
  Machine machine;
  machine.vm.registers[3] = 2;
  EXPECT_TRUE(machine.run(program));
  EXPECT_EQ(machine.vm.registers[0], 7u);

  Machine beyond;
  beyond.vm.registers[3] = 0xFFFFFFFF;
  EXPECT_TRUE(beyond.run(program));
  EXPECT_EQ(beyond.vm.registers[0], 0u);
}

TEST(VmStack, PushPopPushaPopaPushfPopf) {
  VmAssembler assembler;
  assembler.emit(kVmPush, vmImm(0x12345678));
  assembler.emit(kVmPop, vmReg(0));
  assembler.emit(kVmPusha);
  // Keep what pusha left: its stack pointer, the words for R0 and R7.
  assembler.emit(kVmMov, vmAbs(0x1000), vmReg(7));
  assembler.emit(kVmMov, vmAbs(0x1004), vmMem(7, 28));
  assembler.emit(kVmMov, vmAbs(0x1008), vmMem(7));
  assembler.emit(kVmMov, vmReg(1), vmImm(0));
  assembler.emit(kVmMov, vmReg(4), vmImm(0));
  assembler.emit(kVmPopa);
  assembler.emit(kVmPushf);
  assembler.emit(kVmPop, vmReg(2));
  assembler.emit(kVmPush, vmImm(ZF | SF));
  assembler.emit(kVmPopf);
  assembler.emit(kVmRet);
  Machine machine;
  machine.vm.registers[1] = 0x1111;
  machine.vm.registers[4] = 0x4444;
  machine.vm.flags = CF;
  EXPECT_TRUE(machine.run(assembler));
  EXPECT_EQ(machine.vm.registers[0], 0x12345678u);
  EXPECT_EQ(machine.vm.registers[1], 0x1111u);  // popa restored them
  EXPECT_EQ(machine.vm.registers[4], 0x4444u);
  EXPECT_EQ(machine.vm.registers[2], CF);
  EXPECT_EQ(machine.vm.flags, ZF | SF);
  EXPECT_EQ(machine.vm.registers[7], kVmMemorySize);
  // pusha stored R0 first, at the highest address, and R7 (0x40000) last.
  EXPECT_EQ(machine.word(0x1000), kVmMemorySize - 32);
  EXPECT_EQ(machine.word(0x1004), 0x12345678u);
  EXPECT_EQ(machine.word(0x1008), kVmMemorySize);
}

// Stack addresses wrap like every other: a push with R7 at 0 writes the
// word at the top of memory.
TEST(VmStack, StackAddressesWrap) {
  VmAssembler assembler;
  assembler.emit(kVmPush, vmImm(0xCAFEBABE));
  assembler.emit(kVmMov, vmReg(6), vmReg(7));
  assembler.emit(kVmMov, vmReg(7), vmImm(0x40000));
  assembler.emit(kVmRet);
  Machine machine;
  machine.vm.registers[7] = 0;
  EXPECT_TRUE(machine.run(assembler));
  EXPECT_EQ(machine.vm.registers[6], 0xFFFFFFFCu);
  EXPECT_EQ(machine.word(kVmMemorySize - 4), 0xCAFEBABEu);
}

// Addresses are reduced modulo the memory size; a word at the last address
// spills into the slack instead of wrapping to address 0.
TEST(VmMemory, AddressesWrapAndWordsSpillIntoTheSlack) {
  VmAssembler assembler;
  assembler.emit(kVmMov, vmMem(1, 0x10), vmImm(0xA1A2A3A4));  // 0x40000 + 0x10 + ... wraps
  assembler.emit(kVmMov, vmAbs(0x3FFFF), vmImm(0x44332211));
  assembler.emit(kVmMov, vmReg(2), vmAbs(0xFFFFFFFF));          // the same word read back
  assembler.emitByte(kVmMov, vmAbs(0x7FFFF), vmImm(0x99));      // byte at 0x3FFFF
  assembler.emit(kVmRet);
  Machine machine;
  machine.vm.registers[1] = 0x40000 + 0x100;
  EXPECT_TRUE(machine.run(assembler));
  EXPECT_EQ(machine.word(0x110), 0xA1A2A3A4u);
  EXPECT_EQ(machine.vm.registers[2], 0x44332211u);
  EXPECT_EQ(machine.vm.memory[0x3FFFF], 0x99);
  EXPECT_EQ(machine.vm.memory[0x40000], 0x22);
  EXPECT_EQ(machine.vm.memory[0x40002], 0x44);
  EXPECT_EQ(machine.word(0), 0u);
}

// An instruction that writes to an immediate operand changes the stored
// value, which later executions (and later runs) see.
TEST(VmImmediate, WritesToAnImmediatePersist) {
  VmAssembler assembler;
  assembler.emit(kVmXchg, vmReg(0), vmImm(5));
  assembler.emit(kVmAdd, vmReg(1), vmImm(1));
  assembler.emit(kVmInc, vmImm(100));
  assembler.emit(kVmRet);
  ParsedProgram program(assembler.build());
  Machine machine;
  machine.vm.registers[0] = 7;
  EXPECT_TRUE(machine.run(program));
  EXPECT_EQ(machine.vm.registers[0], 5u);
  EXPECT_EQ(program.code()[0].operand2.value, 7u);
  EXPECT_EQ(program.code()[2].operand1.value, 101u);

  machine.vm.registers[0] = 9;
  EXPECT_TRUE(machine.run(program));
  EXPECT_EQ(machine.vm.registers[0], 7u);
  EXPECT_EQ(program.code()[0].operand2.value, 9u);
  EXPECT_EQ(program.code()[2].operand1.value, 102u);
}

// A byte-mode write to an immediate changes only its low byte.
TEST(VmImmediate, ByteWriteChangesTheLowByte) {
  VmAssembler assembler;
  assembler.emit(kVmMov, vmImm(0x12345678), vmReg(0));  // word write: replaces the value
  assembler.emitByte(kVmMov, vmImm(0xAB), vmReg(0));
  assembler.emit(kVmRet);
  ParsedProgram program(assembler.build());
  Machine machine;
  machine.vm.registers[0] = 0xCCDDEEFF;
  EXPECT_TRUE(machine.run(program));
  EXPECT_EQ(program.code()[0].operand1.value, 0xCCDDEEFFu);
  EXPECT_EQ(program.code()[1].operand1.value, 0xFFu);
}

// An endless loop stops with failure once the budget is spent, at the taken
// jump that brings it to zero.
TEST(VmBudget, EndlessLoopStopsAtTheBudget) {
  VmAssembler assembler;
  int loop = assembler.newLabel();
  assembler.bind(loop);
  assembler.emit(kVmInc, vmReg(0));
  assembler.jump(kVmJmp, loop);
  Machine machine;
  EXPECT_FALSE(machine.run(assembler));
  // Each round counts the inc and the taken jump; the jump of round n
  // brings the budget to 25,000,000 - 2n.
  EXPECT_EQ(machine.vm.registers[0], static_cast<uint32_t>(kVmInstructionBudget / 2));
}

// Straight-line instructions lower the budget without a check; a program
// that ends before its next taken jump succeeds.
TEST(VmBudget, OnlyTakenJumpsCheckTheBudget) {
  // Loop 12,499,999 times (2 counted per round), then three straight
  // instructions push the budget to 0 or below; ret at R7 = top succeeds.
  VmAssembler assembler;
  int loop = assembler.newLabel();
  assembler.emit(kVmMov, vmReg(0), vmImm(kVmInstructionBudget / 2 - 1));  // counted: 1
  assembler.bind(loop);
  assembler.emit(kVmDec, vmReg(0));
  assembler.jump(kVmJnz, loop);  // the last one is not taken
  assembler.emit(kVmNop);
  assembler.emit(kVmNop);
  assembler.emit(kVmRet);
  Machine machine;
  EXPECT_TRUE(machine.run(assembler));
  EXPECT_EQ(machine.vm.registers[0], 0u);
}

}  // namespace
