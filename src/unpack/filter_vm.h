// The filter machine: 32-bit registers R0..R7 (R7 the stack pointer), a
// flags word and 256 KB of memory. A filter sees its input block at address
// 0 and its parameters in the global area at 0x3C000, and states where its
// output lies in two words of that area. Recognised standard filters run
// natively instead of being interpreted.
#pragma once

#include "common/types.h"
#include "unpack/bit_reader.h"
#include "unpack/vm_program.h"

struct PendingFilter;

const uint32_t kVmMemorySize = 0x40000;
const uint32_t kVmAddressMask = kVmMemorySize - 1;
// Bytes after the memory so that a word access at its last address stays
// inside the allocation.
const uint32_t kVmMemorySlack = 4;
const uint32_t kVmGlobalAddress = 0x3C000;
const uint32_t kVmGlobalAreaSize = 0x2000;
const uint32_t kVmOutputSizeAddress = kVmGlobalAddress + 0x1C;
const uint32_t kVmOutputStartAddress = kVmGlobalAddress + 0x20;
// Instructions a run may count before its next taken jump stops it.
const int32_t kVmInstructionBudget = 25000000;

// Words in VM memory and in global data are little-endian.
inline uint32_t loadVmWord(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void storeVmWord(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

const uint32_t kVmCarryFlag = 1;
const uint32_t kVmZeroFlag = 2;
const uint32_t kVmSignFlag = 0x80000000;

class FilterVm {
 public:
  FilterVm();
  ~FilterVm();
  FilterVm(const FilterVm&) = delete;
  FilterVm& operator=(const FilterVm&) = delete;

  // Allocates the memory and the code reader's buffer on first use (the
  // first filter record of the decoder); out of memory ends the process.
  // Later calls do nothing.
  void prepare();
  bool prepared() const { return memory != nullptr; }

  // Copies min(size, memory end - position) bytes to `position` (ranges may
  // overlap); nothing when position is outside memory or `data` is already
  // there.
  void copyToMemory(uint32_t position, const uint8_t* data, uint32_t size);

  // Runs one pending entry over the block already copied to address 0.
  // `filePosition` is the number of bytes of the file written before the
  // block. Sets the entry's output range; a program that fails (budget
  // exhausted) is disabled for good by turning its first instruction into
  // `ret`. Requires prepare().
  void runFilter(PendingFilter* entry, uint64_t filePosition);
  // The output bytes of an entry that has run.
  const uint8_t* outputOf(const PendingFilter* entry) const;

  // The interpreter: false when the instruction budget ran out. Requires
  // prepare(). Adds the instructions it counted to `workDone`.
  bool execute(VmInstruction* code, int count, int32_t budget = kVmInstructionBudget);
  // The native standard filters, over the current registers and memory.
  void runStandard(int kind);
  // The x64 operand filter's program (kVmNativeX64Operands) run natively
  // from the current registers and memory: memory, registers, flags and
  // `workDone` end as `execute` of its instructions with `budget` leaves
  // them. False, with nothing changed, for a run it leaves to the
  // interpreter: a block that reaches the global area, R7 below the top
  // of memory, or a budget the run might use up.
  bool runX64Operands(int32_t budget);

  uint8_t* memory;
  uint32_t registers[8];
  uint32_t flags;
  // Reads bytecode for parseProgram.
  BitReader codeReader;

  // The work the runs of one file may do (resource_limits.h), in units of
  // one counted instruction or one byte a standard filter or a block copy
  // handles. Unlimited until the decoder sets an allowance.
  void setWorkAllowance(uint64_t units);
  // Takes `units` from the allowance; false (and spent from then on) when
  // they are not there.
  bool chargeWork(uint64_t units);
  // The allowance ran out: the file's decoding ends.
  bool workSpent() const { return spent; }
  // Units done since construction.
  uint64_t workDone;

 private:
  uint64_t workLeft;
  bool spent;

  bool interpret(VmInstruction* code, int count, int32_t& budget);
  uint32_t readWord(uint32_t address) const;
  void writeWord(uint32_t address, uint32_t value);
  void runX86(bool withJumps);
  void runItanium();
  void runDelta();
  void runRgb();
  void runAudio();
  void runTextCase();
};
