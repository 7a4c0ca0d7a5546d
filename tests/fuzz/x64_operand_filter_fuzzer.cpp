// The x64 operand filter's native routine against the interpreter running
// its program, from the same registers and memory: any difference in
// memory, registers, flags or counted work traps. Input layout: one mode
// byte (bits 0-1: the table the program reads is its own, the block's
// first bytes, every byte marked, or a fixed mix; bit 2: R4 from the input
// instead of the block's length), R0..R6 as 28 bytes little-endian, then
// the block. The rest of memory holds the same fixed leftovers each time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pack/x64_operand_filter.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_vm.h"
#include "unpack/vm_program.h"

namespace {

const uint32_t kMemoryBytes = kVmMemorySize + kVmMemorySlack;
const uint32_t kTableAddress = kVmGlobalAddress + 0x40;

struct Rig {
  FilterVm native;
  FilterVm interpreted;
  VmProgram program;
  std::vector<uint8_t> leftovers;
  Rig() : leftovers(kMemoryBytes) {
    native.prepare();
    interpreted.prepare();
    uint32_t state = 1;
    for (uint8_t& byte : leftovers) {
      state = state * 1664525u + 1013904223u;
      byte = uint8_t(state >> 24);
    }
    const std::vector<uint8_t>& code = x64OperandFilterCode();
    parseProgram(&native.codeReader, code.data(), int(code.size()), &program);
    if (program.native != kVmNativeX64Operands) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 29) return 0;
  static Rig* rig = new Rig;
  const uint8_t mode = data[0];
  const uint8_t* block = data + 29;
  const uint32_t length = uint32_t(size - 29);

  // Both machines start from the same memory: the leftovers, the block at
  // 0, and the table.
  FilterVm& vm = rig->native;
  std::memcpy(vm.memory, rig->leftovers.data(), kMemoryBytes);
  std::memcpy(vm.memory, block, length);
  switch (mode & 3) {
    case 0: std::memcpy(vm.memory + kTableAddress, rig->program.staticData.data(), 256); break;
    case 1: std::memcpy(vm.memory + kTableAddress, block, length < 256 ? length : 256); break;
    case 2: std::memset(vm.memory + kTableAddress, 3, 256); break;
    default:
      for (int i = 0; i < 256; i++) vm.memory[kTableAddress + i] = uint8_t(i * 7 % 4);
      break;
  }
  for (int i = 0; i < 7; i++) vm.registers[i] = loadVmWord(data + 1 + 4 * i);
  if (!(mode & 4)) vm.registers[4] = length;
  vm.registers[7] = kVmMemorySize;
  vm.flags = 0;
  vm.workDone = 0;
  FilterVm& other = rig->interpreted;
  std::memcpy(other.memory, vm.memory, kMemoryBytes);
  std::memcpy(other.registers, vm.registers, sizeof(vm.registers));
  other.flags = 0;
  other.workDone = 0;

  if (!vm.runX64Operands(kVmInstructionBudget)) {
    // Declined: nothing may have changed; the interpreter runs such blocks.
    if (vm.workDone != 0 || std::memcmp(vm.memory, other.memory, kMemoryBytes) != 0) __builtin_trap();
    return 0;
  }
  if (!other.execute(rig->program.instructions.data(), rig->program.instructions.size())) __builtin_trap();
  if (vm.workDone != other.workDone || vm.flags != other.flags ||
      std::memcmp(vm.registers, other.registers, sizeof(vm.registers)) != 0 ||
      std::memcmp(vm.memory, other.memory, kMemoryBytes) != 0)
    __builtin_trap();
  return 0;
}
