// The x64 operand filter run natively against the interpreter running its
// program: from any registers, block length, file offset, memory and budget
// both leave the same memory, registers, flags and counted work, or the
// native routine declines and changes nothing; the decoder's runs give the
// same output either way; and bytecode that is not exactly the program is
// interpreted.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pack/x64_operand_filter.h"
#include "unpack/filter_test_support.h"
#include "unpack/vm_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using filtertest::FilterRun;
using filtertest::recordFor;

const uint32_t kMemoryBytes = kVmMemorySize + kVmMemorySlack;
const uint32_t kTableAddress = kVmGlobalAddress + 0x40;

// The routine's own bound on the instructions a run counts.
uint64_t mostWork(uint32_t length) { return 18 * uint64_t(length) + 16; }

// A machine state to start a run from.
struct State {
  Bytes memory = Bytes(kMemoryBytes);
  uint32_t registers[8] = {};
  uint32_t flags = 0;
};

// Leftovers of earlier runs everywhere, the block at 0, the program's table
// where a record without user data puts it, registers as a run sets them.
State stateFor(const Bytes& block, uint32_t fileOffset, std::mt19937& random) {
  static const Bytes leftovers = [] {
    std::mt19937 fill(99);
    Bytes bytes(kMemoryBytes);
    for (uint8_t& byte : bytes) byte = uint8_t(fill());
    return bytes;
  }();
  State state;
  state.memory = leftovers;
  std::copy(block.begin(), block.end(), state.memory.begin());
  vmtest::ParsedProgram program(x64OperandFilterCode());
  const DynArray<uint8_t>& table = program.program.staticData;
  for (int i = 0; i < table.size(); i++) state.memory[kTableAddress + i] = table[i];
  for (uint32_t& reg : state.registers) reg = random();
  state.registers[3] = kVmGlobalAddress;
  state.registers[4] = uint32_t(block.size());
  state.registers[6] = fileOffset;
  state.registers[7] = kVmMemorySize;
  return state;
}

struct Outcome {
  bool ran = false;  // the native routine ran (or, interpreted, finished)
  Bytes memory;
  uint32_t registers[8] = {};
  uint32_t flags = 0;
  uint64_t work = 0;
};

class Runner {
 public:
  Runner() : program_(x64OperandFilterCode()) { vm_.prepare(); }

  Outcome native(const State& state, int32_t budget) {
    load(state);
    Outcome outcome;
    outcome.ran = vm_.runX64Operands(budget);
    return save(outcome);
  }
  Outcome interpreted(const State& state, int32_t budget) {
    load(state);
    Outcome outcome;
    outcome.ran = vm_.execute(program_.code(), program_.count(), budget);
    return save(outcome);
  }

 private:
  void load(const State& state) {
    std::memcpy(vm_.memory, state.memory.data(), kMemoryBytes);
    std::memcpy(vm_.registers, state.registers, sizeof(vm_.registers));
    vm_.flags = state.flags;
    vm_.workDone = 0;
  }
  Outcome& save(Outcome& outcome) {
    outcome.memory.assign(vm_.memory, vm_.memory + kMemoryBytes);
    std::memcpy(outcome.registers, vm_.registers, sizeof(outcome.registers));
    outcome.flags = vm_.flags;
    outcome.work = vm_.workDone;
    return outcome;
  }

  FilterVm vm_;
  vmtest::ParsedProgram program_;
};

// The native run equals the interpreted one; false (with a failure noted)
// when it does not, or when the routine declined the run.
bool sameAsInterpreter(Runner& runner, const State& state, int32_t budget = kVmInstructionBudget) {
  const Outcome native = runner.native(state, budget);
  const Outcome interpreted = runner.interpreted(state, budget);
  EXPECT_TRUE(native.ran) << "declined";
  EXPECT_TRUE(interpreted.ran);
  EXPECT_EQ(native.work, interpreted.work);
  EXPECT_LE(native.work, mostWork(state.registers[4]));
  EXPECT_EQ(native.flags, interpreted.flags);
  for (int i = 0; i < 8; i++) EXPECT_EQ(native.registers[i], interpreted.registers[i]) << "R" << i;
  size_t differ = 0;
  while (differ < kMemoryBytes && native.memory[differ] == interpreted.memory[differ]) differ++;
  EXPECT_EQ(differ, kMemoryBytes) << "memory differs at " << differ;
  return native.ran && !::testing::Test::HasFailure();
}

// The routine declined: nothing changed, no work counted.
void expectDeclined(Runner& runner, const State& state, int32_t budget) {
  const Outcome native = runner.native(state, budget);
  EXPECT_FALSE(native.ran);
  EXPECT_EQ(native.work, 0u);
  EXPECT_EQ(native.flags, state.flags);
  for (int i = 0; i < 8; i++) EXPECT_EQ(native.registers[i], state.registers[i]) << "R" << i;
  EXPECT_TRUE(native.memory == state.memory);
}

const Bytes kPieces[] = {
    {0xFF, 0x15}, {0xFF, 0x25}, {0xFF, 0x35},       // import call and jump; push
    {0x48, 0x8B, 0x05}, {0x4C, 0x8D, 0x3D}, {0x48, 0x89, 0x0D},  // mov, lea, mov store
    {0x48, 0x8B, 0x45}, {0x48, 0x8B, 0xC5}, {0x48, 0x03, 0x05},  // other ModRM, opcode
};

// Bytes rich in what the program looks at, so that every path is taken.
Bytes codeLike(size_t size, std::mt19937& random) {
  static const uint8_t kInteresting[] = {0xFF, 0x15, 0x25, 0x48, 0x4C, 0x8B, 0x8D, 0x89, 0x05, 0x0D, 0xC5, 0x45};
  Bytes out(size);
  for (uint8_t& byte : out) byte = random() % 3 ? kInteresting[random() % sizeof(kInteresting)] : uint8_t(random());
  return out;
}

TEST(X64OperandsNative, EveryInstructionAtEveryPlaceOfShortBlocks) {
  // Blocks around the lengths where the unrolled loop starts and stops, an
  // instruction at every position, cut off at the end too.
  Runner runner;
  std::mt19937 random(1);
  for (uint32_t length = 0; length <= 26; length++) {
    for (const Bytes& piece : kPieces) {
      for (uint32_t at = 0; at < length; at++) {
        Bytes block(length, 0x90);
        for (size_t i = 0; i < piece.size() && at + i < length; i++) block[at + i] = piece[i];
        const uint32_t offset = at % 2 ? 0xFFFFFFF0 : 0x1000 * at;
        if (!sameAsInterpreter(runner, stateFor(block, offset, random)))
          FAIL() << "length " << length << " at " << at << " piece " << int(piece[0]) << " " << int(piece[1]);
      }
    }
  }
}

TEST(X64OperandsNative, EdgeCases) {
  Runner runner;
  std::mt19937 random(2);
  struct Case {
    const char* name;
    uint32_t length;
    uint32_t fileOffset;
    int table;  // 0 the program's, 1 every byte both kinds, 2 no byte, 3 random
  };
  const Case cases[] = {
      {"empty", 0, 0, 0},
      {"one short of an instruction", 6, 5, 0},
      {"one instruction", 7, 0xFFFFFFFF, 0},
      {"largest block, code to its end", kVmGlobalAddress, 0x7FFFFFF0, 0},
      {"every byte a candidate that fails late", 0x8000, 0, 1},
      {"nothing is a first byte", 0x8000, 0, 2},
      {"a random table", 0x8000, 77, 3},
      {"largest block, every byte a candidate", kVmGlobalAddress, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = codeLike(c.length, random);
    if (c.length >= 7) {
      // The last instruction the scan can take, ending at the block's end.
      const Bytes& load = kPieces[3];
      std::copy(load.begin(), load.end(), block.end() - 7);
    }
    State state = stateFor(block, c.fileOffset, random);
    for (int i = 0; i < 256; i++) {
      uint8_t& flags = state.memory[kTableAddress + i];
      if (c.table == 1) flags = 3;
      if (c.table == 2) flags = 0;
      if (c.table == 3) flags = uint8_t(random());
    }
    if (c.table == 1) {
      // Every byte REX-like with a ModRM of mod 1: the longest path.
      for (uint8_t& byte : block) byte = 0x45;
      std::copy(block.begin(), block.end(), state.memory.begin());
    }
    sameAsInterpreter(runner, state);
  }
}

TEST(X64OperandsNative, RandomRegistersBlocksAndTables) {
  Runner runner;
  std::mt19937 random(3);
  for (int round = 0; round < 400; round++) {
    const uint32_t kind = random() % 8;
    const uint32_t length = kind < 5 ? random() % 64 : kind < 7 ? random() % 8192 : random() % (kVmGlobalAddress + 1);
    State state = stateFor(codeLike(length, random), random(), random);
    state.flags = random();
    if (round % 4 == 3)
      for (int i = 0; i < 256; i++) state.memory[kTableAddress + i] = uint8_t(random() % 4);
    if (!sameAsInterpreter(runner, state)) FAIL() << "round " << round << " length " << length;
  }
}

TEST(X64OperandsNative, RunsItCannotMatchSimplyAreDeclined) {
  Runner runner;
  std::mt19937 random(4);
  State state = stateFor(codeLike(0x1000, random), 0, random);
  // The budget: declined where the run might reach it, run just above.
  expectDeclined(runner, state, int32_t(mostWork(0x1000)));
  expectDeclined(runner, state, 0);
  sameAsInterpreter(runner, state, int32_t(mostWork(0x1000) + 1));
  // R7 below the top: `ret` would return into the program.
  state.registers[7] = kVmMemorySize - 4;
  expectDeclined(runner, state, kVmInstructionBudget);
  state.registers[7] = kVmMemorySize;
  // Blocks that reach the global area or wrap around memory.
  for (uint32_t length : {kVmGlobalAddress + 1, kVmMemorySize, 0xFFFFFFFFu}) {
    state.registers[4] = length;
    expectDeclined(runner, state, kVmInstructionBudget);
  }
}

// Runs a record of the program through the decoder's filter list, natively
// or not; returns the output and leaves the run's machine for a look.
struct RecordRun {
  FilterRun run;
  Bytes output;
  RecordRun(const FilterRecordSpec& spec, const Bytes& leftovers, const Bytes& block, uint64_t position,
            bool native, uint64_t allowance) {
    EXPECT_TRUE(run.add(spec));
    VmProgram& program = run.state.filters[0]->program;
    EXPECT_EQ(program.native, kVmNativeX64Operands);
    if (!native) program.native = kVmInterpreted;
    std::memcpy(run.vm.memory, leftovers.data(), kMemoryBytes);
    run.vm.setWorkAllowance(allowance);
    output = run.run(block, position);
  }
};

void expectSameRuns(const FilterRecordSpec& spec, const Bytes& block, uint64_t position, uint64_t allowance) {
  std::mt19937 random(uint32_t(block.size()));
  Bytes leftovers(kMemoryBytes);
  for (uint8_t& byte : leftovers) byte = uint8_t(random());
  RecordRun native(spec, leftovers, block, position, true, allowance);
  RecordRun interpreted(spec, leftovers, block, position, false, allowance);
  EXPECT_TRUE(native.output == interpreted.output);
  EXPECT_TRUE(std::memcmp(native.run.vm.memory, interpreted.run.vm.memory, kMemoryBytes) == 0);
  EXPECT_EQ(native.run.vm.workDone, interpreted.run.vm.workDone);
  EXPECT_EQ(native.run.vm.workSpent(), interpreted.run.vm.workSpent());
  EXPECT_EQ(native.run.state.filters[0]->program.instructions[0].opcode,
            interpreted.run.state.filters[0]->program.instructions[0].opcode);
}

TEST(X64OperandsNative, DecoderRunsGiveTheSameOutput) {
  std::mt19937 random(5);
  Bytes original = codeLike(0x6000, random);
  Bytes encoded = original;
  x64OperandEncode(encoded, 0x12345);
  // As the packer sends it: the block restored.
  FilterRecordSpec spec = recordFor(x64OperandFilterCode(), uint32_t(encoded.size()));
  {
    RecordRun native(spec, Bytes(kMemoryBytes), encoded, 0x12345, true, ~uint64_t(0));
    EXPECT_TRUE(native.output == original);
  }
  expectSameRuns(spec, encoded, 0x12345, ~uint64_t(0));
  // Records may set every register but R6 and R7, and carry user data,
  // which moves the program's table away from where it reads it.
  FilterRecordSpec odd = spec;
  odd.registerMask = 0x7F;
  for (int i = 0; i < 7; i++) odd.registers[i] = random();
  odd.registers[4] = 0x5000;
  expectSameRuns(odd, encoded, uint64_t(1) << 32 | 0xFFFFF000, ~uint64_t(0));
  odd.userData = codeLike(300, random);
  expectSameRuns(odd, encoded, 7, ~uint64_t(0));
  odd.registers[4] = 0x80000000;  // interpreted: scans round memory until the budget stops it
  expectSameRuns(odd, encoded, 7, ~uint64_t(0));
  // A file allowance short of the run: interpreted, it fails and disables
  // the filter.
  expectSameRuns(spec, encoded, 0, 1000);
  expectSameRuns(spec, encoded, 0, mostWork(0x6000) + 1);
}

TEST(X64OperandsNative, RunFilterTakesTheRoutineForNativePrograms) {
  // A block with one import call: `nop; ret` leaves it alone, the routine
  // changes its displacement, so the bytes show which ran; a program
  // disabled by a failed run (first instruction `ret`) runs neither.
  const Bytes block = {0xFF, 0x15, 0x10, 0, 0, 0, 0x90, 0x90};
  VmAssembler doNothing;
  doNothing.emit(kVmNop);
  doNothing.emit(kVmRet);
  FilterRun run;
  ASSERT_TRUE(run.add(recordFor(doNothing.build(), uint32_t(block.size()))));
  VmProgram& program = run.state.filters[0]->program;
  EXPECT_EQ(program.native, kVmInterpreted);
  EXPECT_EQ(run.run(block), block);
  program.native = kVmNativeX64Operands;
  run.vm.copyToMemory(kTableAddress + 0xFF, Bytes{1}.data(), 1);
  EXPECT_EQ(run.run(block), (Bytes{0xFF, 0x15, 0x10 - 6, 0, 0, 0, 0x90, 0x90}));
  program.instructions[0].opcode = kVmRet;
  EXPECT_EQ(run.run(block), block);
}

TEST(X64OperandsNative, OnlyTheProgramItselfRunsNatively) {
  const Bytes& code = x64OperandFilterCode();
  ASSERT_EQ(code.size(), size_t(kX64OperandCodeLength));
  BitReader reader;
  reader.createBuffer();
  VmProgram program;
  parseProgram(&reader, code.data(), int(code.size()), &program);
  EXPECT_EQ(program.native, kVmNativeX64Operands);
  // Any byte changed, with the check byte made right again, and one more
  // byte at the end.
  for (size_t i = 1; i <= code.size(); i++) {
    Bytes changed = code;
    if (i == code.size()) changed.push_back(0x22);
    else changed[i] ^= uint8_t(1 << (i % 8));
    uint8_t check = 0;
    for (size_t j = 1; j < changed.size(); j++) check ^= changed[j];
    changed[0] = check;
    parseProgram(&reader, changed.data(), int(changed.size()), &program);
    EXPECT_EQ(program.native, kVmInterpreted) << "byte " << i;
  }
}

}  // namespace
