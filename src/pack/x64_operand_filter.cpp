#include "pack/x64_operand_filter.h"

#include <algorithm>

#include "pack/vm_assembler.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_vm.h"
#include "unpack/vm_program.h"

namespace {

// An operand starts at `at` + the returned count of opcode bytes, or 0
// when no such instruction starts at `at`. Both sides read only bytes in
// front of the displacement, which the filter leaves alone.
uint32_t opcodeBytes(const uint8_t* at) {
  if (at[0] == 0xFF && (at[1] == 0x15 || at[1] == 0x25)) return 2;
  if ((at[0] == 0x48 || at[0] == 0x4C) && (at[1] == 0x8B || at[1] == 0x8D || at[1] == 0x89) && (at[2] & 0xC7) == 0x05)
    return 3;
  return 0;
}

// The longest instruction taken, opcode bytes and displacement: the scan
// stops this far before the region's end.
const uint32_t kLongest = 7;

// Flags of a byte in the program's table (its static data): a first byte
// (FF, 48, 4C) and a REX form's opcode (8B, 8D, 89).
const uint8_t kFirstByte = 1;
const uint8_t kRexOpcode = 2;
// Where the static data lies in the machine: behind the 64 bytes of
// global data the unpacker gives a record without user data.
const uint32_t kTableAddress = 0x3C000 + 0x40;

std::vector<uint8_t> buildCode() {
  std::vector<uint8_t> table(256, 0);
  table[0xFF] = table[0x48] = table[0x4C] = kFirstByte;
  table[0x8B] = table[0x8D] = table[0x89] = kRexOpcode;

  // R0 position, R1 a byte, R2 the last position a scan examines, R3 one
  // past the last position the unrolled loop starts at (0 when it never
  // does), R4 block length, R5 work, R6 file offset of the block.
  VmAssembler a;
  a.setStaticData(table);
  const int done = a.newLabel(), single = a.newLabel(), four = a.newLabel(), candidate = a.newLabel(),
            rex = a.newLabel(), next = a.newLabel(), resume = a.newLabel(), bounded = a.newLabel();
  const int at[4] = {a.newLabel(), a.newLabel(), a.newLabel(), a.newLabel()};
  // The instruction at R0 has `opcode` bytes before its displacement:
  // displacement = absolute - (file offset + position + instruction length);
  // the scan resumes after the instruction.
  auto restoreDisplacement = [&](uint32_t opcode) {
    a.emit(kVmMov, vmReg(5), vmReg(0));
    a.emit(kVmAdd, vmReg(5), vmReg(6));
    a.emit(kVmAdd, vmReg(5), vmImm(opcode + 4));
    a.emit(kVmSub, vmMem(0, opcode), vmReg(5));
    a.emit(kVmAdd, vmReg(0), vmImm(opcode + 4));
    a.jump(kVmJmp, resume);
  };
  a.emit(kVmMov, vmReg(2), vmReg(4));
  a.emit(kVmSub, vmReg(2), vmImm(kLongest));
  a.jump(kVmJb, done);  // shorter than one instruction
  a.emit(kVmMov, vmReg(3), vmReg(2));
  a.emit(kVmSub, vmReg(3), vmImm(2));
  a.jump(kVmJae, bounded);
  a.emit(kVmMov, vmReg(3), vmImm(0));
  a.bind(bounded);
  a.emit(kVmMov, vmReg(0), vmImm(0));

  // Four positions per round while they all lie within the scan.
  a.bind(resume);
  a.emit(kVmCmp, vmReg(0), vmReg(3));
  a.jump(kVmJb, four);
  // The last few positions one at a time.
  a.bind(single);
  a.emit(kVmCmp, vmReg(0), vmReg(2));
  a.jump(kVmJa, done);
  a.emit(kVmMovzx, vmReg(1), vmMem(0));
  a.emitByte(kVmTest, vmMem(1, kTableAddress), vmImm(kFirstByte));
  a.jump(kVmJnz, candidate);
  a.emit(kVmInc, vmReg(0));
  a.jump(kVmJmp, single);

  a.bind(four);
  for (int k = 0; k < 4; k++) {
    a.emit(kVmMovzx, vmReg(1), vmMem(0, uint32_t(k)));
    a.emitByte(kVmTest, vmMem(1, kTableAddress), vmImm(kFirstByte));
    a.jump(kVmJnz, at[k]);
  }
  a.emit(kVmAdd, vmReg(0), vmImm(4));
  a.emit(kVmCmp, vmReg(0), vmReg(3));
  a.jump(kVmJb, four);
  a.jump(kVmJmp, single);

  // A first byte at R0 + k: R0 moves there, R1 holds it.
  for (int k = 3; k >= 1; k--) {
    a.bind(at[k]);
    a.emit(kVmInc, vmReg(0));
  }
  a.bind(at[0]);
  a.bind(candidate);
  a.emit(kVmCmp, vmReg(1), vmImm(0xFF));
  a.jump(kVmJnz, rex);
  a.emit(kVmMovzx, vmReg(1), vmMem(0, 1));
  a.emit(kVmCmp, vmReg(1), vmImm(0x15));
  const int call = a.newLabel();
  a.jump(kVmJz, call);
  a.emit(kVmCmp, vmReg(1), vmImm(0x25));
  a.jump(kVmJnz, next);
  a.bind(call);
  restoreDisplacement(2);

  a.bind(rex);
  a.emit(kVmMovzx, vmReg(1), vmMem(0, 1));
  a.emitByte(kVmTest, vmMem(1, kTableAddress), vmImm(kRexOpcode));
  a.jump(kVmJz, next);
  a.emit(kVmMovzx, vmReg(1), vmMem(0, 2));
  a.emit(kVmAnd, vmReg(1), vmImm(0xC7));
  a.emit(kVmCmp, vmReg(1), vmImm(0x05));
  a.jump(kVmJnz, next);
  restoreDisplacement(3);

  a.bind(next);
  a.emit(kVmInc, vmReg(0));
  a.jump(kVmJmp, resume);

  a.bind(done);
  a.emit(kVmRet);
  return a.build();
}

}  // namespace

void x64OperandEncode(std::vector<uint8_t>& region, uint32_t fileOffset) {
  const size_t size = region.size();
  for (size_t i = 0; i + kLongest <= size;) {
    uint8_t* p = region.data() + i;
    const uint32_t opcode = opcodeBytes(p);
    if (opcode == 0) {
      i++;
      continue;
    }
    uint8_t* field = p + opcode;
    const uint32_t next = fileOffset + uint32_t(i) + opcode + 4;
    storeVmWord(field, loadVmWord(field) + next);
    i += opcode + 4;
  }
}

const std::vector<uint8_t>& x64OperandFilterCode() {
  static const std::vector<uint8_t> code = buildCode();
  return code;
}

bool x64OperandFilterFits(const std::vector<uint8_t>& encoded, const std::vector<uint8_t>& original,
                          uint32_t fileOffset, uint64_t& instructions) {
  instructions = 0;
  // Regions are the call filter's, which lie below the global area.
  if (encoded.size() != original.size() || encoded.size() >= kVmGlobalAddress - 0x1000) return false;
  // A machine of its own per check: the packer's threads check regions at
  // the same time, and a machine costs little beside the region's parse.
  FilterVm machine;
  FilterVm* vm = &machine;
  machine.prepare();
  VmProgram parsed;
  const std::vector<uint8_t>& code = x64OperandFilterCode();
  parseProgram(&machine.codeReader, code.data(), int(code.size()), &parsed);
  const uint32_t length = uint32_t(encoded.size());
  vm->copyToMemory(0, encoded.data(), length);
  // As the unpacker starts a run: registers, then the global data and the
  // program's static data.
  for (uint32_t& r : vm->registers) r = 0;
  vm->registers[3] = kVmGlobalAddress;
  vm->registers[4] = length;
  vm->registers[6] = fileOffset;
  vm->registers[7] = kVmMemorySize;
  vm->flags = 0;
  uint8_t global[0x40] = {};
  storeVmWord(global + 0x1C, length);
  vm->copyToMemory(kVmGlobalAddress, global, sizeof(global));
  vm->copyToMemory(kVmGlobalAddress + sizeof(global), parsed.staticData.data(), parsed.staticData.size());
  const uint64_t before = vm->workDone;
  const uint64_t allowed = uint64_t(kX64FilterWorkPerByte) * length + 64;
  const bool finished = vm->execute(parsed.instructions.data(), parsed.instructions.size(),
                                    int32_t(allowed < uint64_t(kVmInstructionBudget) ? allowed : kVmInstructionBudget));
  instructions = vm->workDone - before;
  return finished && instructions <= allowed && loadVmWord(vm->memory + kVmOutputStartAddress) == 0 &&
         loadVmWord(vm->memory + kVmOutputSizeAddress) == length &&
         std::equal(original.begin(), original.end(), vm->memory);
}
