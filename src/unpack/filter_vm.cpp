/*
 * Runs filter bytecode over a private block of memory. prepare allocates and zeroes that memory
 * and the code reader once. runFilter loads a pending filter's registers and global and static
 * data, then runs its program under a per-run instruction budget drawn from a per-file work
 * allowance. It reads back the output range the program left in two fixed memory words. interpret
 * turns operands into byte pointers and carries out x86-like instructions with carry, zero and
 * sign flags. execute counts the work spent. A run that does not finish has its first opcode set
 * to ret, so later runs of that program leave blocks unchanged.
 */
#include "unpack/filter_vm.h"

#include "common/error_state.h"
#include "common/memory.h"
#include "unpack/filters.h"

// Register and immediate operands are addressed as bytes in place: a byte
// operand is the low byte of the 32-bit field, as on the little-endian
// machines the format was made for.
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The filter machine addresses registers as little-endian bytes"
#endif

namespace {

inline uint32_t getValue(const uint8_t* operand, bool byteMode) {
  return byteMode ? operand[0] : loadVmWord(operand);
}

inline void setValue(uint8_t* operand, bool byteMode, uint32_t value) {
  if (byteMode) operand[0] = static_cast<uint8_t>(value);
  else storeVmWord(operand, value);
}

// ZF for a zero result, otherwise the result's sign bit.
inline uint32_t resultFlags(uint32_t result) { return result == 0 ? kVmZeroFlag : (result & kVmSignFlag); }

}  // namespace

// An all-ones allowance is effectively unlimited until setWorkAllowance sets a real one.
FilterVm::FilterVm() : memory(nullptr), flags(0), workDone(0), workLeft(~uint64_t(0)), spent(false) {
  for (int i = 0; i < 8; i++) registers[i] = 0;
}

void FilterVm::setWorkAllowance(uint64_t units) {
  workLeft = units;
  spent = false;
}

// Overdrawing charges only what was left and marks the allowance spent. With workLeft 100, a
// charge of 150 adds 100 to workDone and fails. Once spent, every call fails and charges nothing.
bool FilterVm::chargeWork(uint64_t units) {
  if (spent) return false;
  if (units > workLeft) {
    workDone += workLeft;
    workLeft = 0;
    spent = true;
    return false;
  }
  workDone += units;
  workLeft -= units;
  return true;
}

FilterVm::~FilterVm() { release(memory); }

void FilterVm::prepare() {
  // Only the first call allocates. Later runs reuse the memory without zeroing it again.
  if (memory != nullptr) return;
  memory = static_cast<uint8_t*>(allocate(kVmMemorySize + kVmMemorySlack));
  if (memory == nullptr || !codeReader.createBuffer()) outOfMemory();
  // Programs may read memory they never wrote; give them zeros rather than
  // whatever the heap held.
  fillMemory(memory, 0, kVmMemorySize + kVmMemorySlack);
}

// Masking wraps every address into the memory, and the slack lets a word load or store start at
// the last address.
uint32_t FilterVm::readWord(uint32_t address) const { return loadVmWord(memory + (address & kVmAddressMask)); }

void FilterVm::writeWord(uint32_t address, uint32_t value) { storeVmWord(memory + (address & kVmAddressMask), value); }

void FilterVm::copyToMemory(uint32_t position, const uint8_t* data, uint32_t size) {
  // Skips a copy of the memory onto itself and clips the size to the room left: at kVmMemorySize -
  // 10, a 100-byte copy moves 10 bytes.
  if (position >= kVmMemorySize || data == memory + position) return;
  uint32_t room = kVmMemorySize - position;
  uint32_t count = size < room ? size : room;
  if (count > 0) moveMemory(memory + position, data, count);
}

const uint8_t* FilterVm::outputOf(const PendingFilter* entry) const { return memory + entry->outputStart; }

void FilterVm::runFilter(PendingFilter* entry, uint64_t filePosition) {
  // The file position goes to R6 and, when the fixed global area is present, into its words at
  // 0x24 (low half) and 0x28 (high half) before that area is copied in.
  entry->registers[6] = static_cast<uint32_t>(filePosition);
  if (entry->globalData.size() >= kFilterFixedGlobalSize) {
    storeVmWord(entry->globalData.data() + 0x24, static_cast<uint32_t>(filePosition));
    storeVmWord(entry->globalData.data() + 0x28, static_cast<uint32_t>(filePosition >> 32));
  }
  for (int i = 0; i < 7; i++) registers[i] = entry->registers[i];
  // R7 is the stack pointer. It starts at the end of memory, so the stack grows down from there.
  registers[7] = kVmMemorySize;
  flags = 0;

  uint32_t globalSize = static_cast<uint32_t>(entry->globalData.size());
  if (globalSize > kVmGlobalAreaSize) globalSize = kVmGlobalAreaSize;
  copyToMemory(kVmGlobalAddress, entry->globalData.data(), globalSize);
  if (entry->staticData != nullptr) {
    uint32_t staticSize = static_cast<uint32_t>(entry->staticData->size());
    // Static data fills only the room the global data left in the area.
    if (staticSize > kVmGlobalAreaSize - globalSize) staticSize = kVmGlobalAreaSize - globalSize;
    copyToMemory(kVmGlobalAddress + globalSize, entry->staticData->data(), staticSize);
  }

  // A program whose bytecode could not be read has no instructions; it
  // leaves the block as it is, like `ret`. A run gets its budget, or what is
  // left of the file's allowance when that is less; a run the allowance
  // stopped fails like any other and spends the allowance.
  VmProgram* program = entry->program;
  if (program != nullptr && program->instructions.size() > 0 && !spent) {
    // With 1000 units left and a larger per-run budget, the run gets 1000.
    const bool limitedByFile = workLeft < uint64_t(kVmInstructionBudget);
    const int32_t budget = limitedByFile ? static_cast<int32_t>(workLeft) : kVmInstructionBudget;
    const uint64_t before = workDone;
    // A program disabled by a failed run starts with `ret`, whatever ran it.
    const bool native = program->native == kVmNativeX64Operands && program->instructions[0].opcode != kVmRet;
    const bool finished = (native && runX64Operands(budget)) ||
                          execute(program->instructions.data(), program->instructions.size(), budget);
    // The run's work is measured from workDone and charged again through chargeWork, so a run that
    // fell below zero and overdrew the allowance marks it spent.
    const uint64_t used = workDone - before;
    workDone = before;
    chargeWork(used);
    if (!finished) {
      program->instructions[0].opcode = kVmRet;
      // Charging one more than is left forces spent, so no later run of this file starts.
      if (limitedByFile) chargeWork(workLeft + 1);
    }
  }

  uint32_t start = readWord(kVmOutputStartAddress) & kVmAddressMask;
  uint32_t size = readWord(kVmOutputSizeAddress) & kVmAddressMask;
  // A range that reaches the end of memory counts as empty. Start kVmMemorySize - 4 with size 8
  // gives start 0 and size 0.
  if (start + size >= kVmMemorySize) start = size = 0;
  entry->outputStart = start;
  entry->outputSize = size;
}

bool FilterVm::execute(VmInstruction* code, int count, int32_t budget) {
  // Straight-line instructions lower the budget without a check, so it may
  // end below zero; the count is how far it fell.
  int32_t left = budget;
  const bool finished = interpret(code, count, left);
  // budget - left is the count actually run: budget 100 ending at -2 charges 102.
  workDone += static_cast<uint64_t>(static_cast<int64_t>(budget) - left);
  return finished;
}

// Returns true when the program ends: ret with an empty stack or a return address outside the
// code, a jump outside the code, or the end of the list. Returns false when the budget runs out,
// and that is checked only at jumps.
bool FilterVm::interpret(VmInstruction* code, int count, int32_t& budget) {
  uint32_t index = 0;
  uint32_t* const r = registers;
  for (;;) {
    VmInstruction& instruction = code[index];
    // Operands resolve to bytes: a register, the operand's own value field
    // (immediates; writes to them persist), or memory with the address
    // reduced modulo its size. The 4 bytes of slack keep word accesses at
    // the last address inside the allocation.
    uint8_t* operands[2];
    VmOperand* source[2] = {&instruction.operand1, &instruction.operand2};
    for (int i = 0; i < 2; i++) {
      VmOperand& operand = *source[i];
      if (operand.kind == kOperandRegister) {
        // & 7 keeps any register number inside the eight registers.
        operands[i] = reinterpret_cast<uint8_t*>(&r[operand.base & 7]);
      } else if (operand.kind == kOperandMemory) {
        // A base below 8 names a register. Otherwise the operand's own value is the base address.
        uint32_t base = operand.base < 8 ? r[operand.base] : operand.value;
        operands[i] = memory + ((base + operand.displacement) & kVmAddressMask);
      } else {
        operands[i] = reinterpret_cast<uint8_t*>(&operand.value);
      }
    }
    uint8_t* a = operands[0];
    uint8_t* b = operands[1];
    bool byteMode = instruction.byteMode;
    bool jump = false;
    uint32_t target = 0;

    switch (instruction.opcode) {
      case kVmMov:
        setValue(a, byteMode, getValue(b, byteMode));
        break;
      case kVmCmp:
      case kVmSub: {
        uint32_t x = getValue(a, byteMode);
        uint32_t result = x - getValue(b, byteMode);
        // Carry is the borrow, a result above x: 3 - 5 = 0xFFFFFFFE sets both carry and sign.
        flags = result == 0 ? kVmZeroFlag : ((result > x ? kVmCarryFlag : 0) | (result & kVmSignFlag));
        if (instruction.opcode == kVmSub) setValue(a, byteMode, result);
        break;
      }
      case kVmAdd: {
        uint32_t x = getValue(a, byteMode);
        uint32_t result = x + getValue(b, byteMode);
        flags = result == 0 ? kVmZeroFlag : ((result < x ? kVmCarryFlag : 0) | (result & kVmSignFlag));
        setValue(a, byteMode, result);
        break;
      }
      case kVmInc:
      case kVmDec: {
        // Adding 0xFFFFFFFF subtracts one modulo 2^32.
        uint32_t result = getValue(a, byteMode) + (instruction.opcode == kVmInc ? 1 : 0xFFFFFFFF);
        setValue(a, byteMode, result);
        flags = resultFlags(result);
        break;
      }
      case kVmXor:
      case kVmAnd:
      case kVmOr: {
        uint32_t x = getValue(a, byteMode);
        uint32_t y = getValue(b, byteMode);
        uint32_t result = instruction.opcode == kVmXor ? x ^ y : instruction.opcode == kVmAnd ? x & y : x | y;
        setValue(a, byteMode, result);
        flags = resultFlags(result);
        break;
      }
      case kVmTest:
        flags = resultFlags(getValue(a, byteMode) & getValue(b, byteMode));
        break;
      case kVmJmp:
      case kVmJz:
      case kVmJnz:
      case kVmJs:
      case kVmJns:
      case kVmJb:
      case kVmJbe:
      case kVmJa:
      case kVmJae: {
        bool carry = (flags & kVmCarryFlag) != 0;
        bool zero = (flags & kVmZeroFlag) != 0;
        bool sign = (flags & kVmSignFlag) != 0;
        switch (instruction.opcode) {
          case kVmJmp: jump = true; break;
          case kVmJz: jump = zero; break;
          case kVmJnz: jump = !zero; break;
          case kVmJs: jump = sign; break;
          case kVmJns: jump = !sign; break;
          case kVmJb: jump = carry; break;
          case kVmJbe: jump = carry || zero; break;
          case kVmJa: jump = !carry && !zero; break;
          default: jump = !carry; break;
        }
        // The target is an instruction index, not a memory address.
        if (jump) target = loadVmWord(a);
        break;
      }
      case kVmPush:
        r[7] -= 4;
        writeWord(r[7], loadVmWord(a));
        break;
      case kVmPop:
        storeVmWord(a, readWord(r[7]));
        r[7] += 4;
        break;
      case kVmCall:
        r[7] -= 4;
        // The return address is the next instruction's index. ret reads it back as an index.
        writeWord(r[7], index + 1);
        target = loadVmWord(a);
        jump = true;
        break;
      case kVmRet:
        // R7 at or past the end of memory means nothing was pushed, as it started there, so ret
        // ends the program.
        if (r[7] >= kVmMemorySize) return true;
        target = readWord(r[7]);
        if (target >= static_cast<uint32_t>(count)) return true;
        r[7] += 4;
        jump = true;
        break;
      case kVmNot:
        setValue(a, byteMode, ~getValue(a, byteMode));
        break;
      case kVmShl:
      case kVmShr:
      case kVmSar: {
        uint32_t x = getValue(a, byteMode);
        uint32_t y = getValue(b, byteMode);
        uint32_t result;
        uint32_t carry;
        if (instruction.opcode == kVmShl) {
          result = x << (y & 31);
          // Carry is the last bit shifted out: bit 31 of x shifted left by y - 1.
          carry = (x << ((y - 1) & 31)) & kVmSignFlag ? kVmCarryFlag : 0;
        } else {
          result = instruction.opcode == kVmShr ? x >> (y & 31)
                                                : static_cast<uint32_t>(static_cast<int32_t>(x) >> (y & 31));
          carry = (x >> ((y - 1) & 31)) & 1 ? kVmCarryFlag : 0;
        }
        setValue(a, byteMode, result);
        flags = resultFlags(result) | carry;
        break;
      }
      case kVmNeg: {
        uint32_t result = 0 - getValue(a, byteMode);
        // Negating anything but zero sets carry.
        flags = result == 0 ? kVmZeroFlag : ((result & kVmSignFlag) | kVmCarryFlag);
        setValue(a, byteMode, result);
        break;
      }
      case kVmPusha: {
        uint32_t top = r[7];
        // R0 goes to top - 4 and R7 to top - 32. popa reads R7 first from the new top and R0 from
        // top + 28, so a pusha and popa pair restores every register, R7 included.
        for (int i = 0; i < 8; i++) writeWord(top - 4 * (i + 1), r[i]);
        r[7] = top - 32;
        break;
      }
      case kVmPopa: {
        uint32_t top = r[7];
        for (int i = 0; i < 8; i++) r[7 - i] = readWord(top + 4 * i);
        break;
      }
      case kVmPushf:
        r[7] -= 4;
        writeWord(r[7], flags);
        break;
      case kVmPopf:
        flags = readWord(r[7]);
        r[7] += 4;
        break;
      case kVmMovzx:
        // Always writes a full word, whatever byteMode says.
        storeVmWord(a, b[0]);
        break;
      case kVmMovsx:
        storeVmWord(a, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b[0]))));
        break;
      case kVmXchg: {
        uint32_t x = getValue(a, byteMode);
        setValue(a, byteMode, getValue(b, byteMode));
        setValue(b, byteMode, x);
        break;
      }
      case kVmMul:
        setValue(a, byteMode, getValue(a, byteMode) * getValue(b, byteMode));
        break;
      case kVmDiv: {
        uint32_t divisor = getValue(b, byteMode);
        // A zero divisor leaves the destination unchanged.
        if (divisor != 0) setValue(a, byteMode, getValue(a, byteMode) / divisor);
        break;
      }
      case kVmAdc:
      case kVmSbb: {
        uint32_t x = getValue(a, byteMode);
        uint32_t y = getValue(b, byteMode);
        uint32_t carry = flags & kVmCarryFlag;
        uint32_t result;
        bool carryOut;
        if (instruction.opcode == kVmAdc) {
          result = x + y + carry;
          // result == x with a carry in means y + 1 wrapped all the way round: y = 0xFFFFFFFF.
          carryOut = result < x || (result == x && carry);
        } else {
          result = x - y - carry;
          carryOut = result > x || (result == x && carry);
        }
        flags = result == 0 ? kVmZeroFlag : ((carryOut ? kVmCarryFlag : 0) | (result & kVmSignFlag));
        setValue(a, byteMode, result);
        break;
      }
      case kVmStandard:
        runStandard(static_cast<int>(instruction.operand1.value));
        break;
      default:  // nop, and opcodes no bytecode can produce
        break;
    }

    if (jump) {
      if (target >= static_cast<uint32_t>(count)) return true;
      // Only taken jumps check the budget. Any loop must jump, so every program stops, while
      // straight-line code only lowers the count.
      if (--budget <= 0) return false;
      index = target;
    } else {
      budget--;
      // Parsed programs end with `ret`; this only guards hand-made lists.
      if (++index >= static_cast<uint32_t>(count)) return true;
    }
  }
}
