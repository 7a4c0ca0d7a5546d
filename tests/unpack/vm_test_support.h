// Helpers of the filter machine tests: assembled programs parsed and run on
// a prepared machine.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/vm_assembler.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_vm.h"
#include "unpack/vm_program.h"

namespace vmtest {

// A parsed program that frees its instructions with the test.
struct ParsedProgram {
  VmProgram program;
  explicit ParsedProgram(const std::vector<uint8_t>& code) {
    BitReader reader;
    reader.createBuffer();
    parseProgram(&reader, code.data(), static_cast<int>(code.size()), &program);
  }
  VmInstruction* code() { return program.instructions.data(); }
  int count() const { return program.instructions.size(); }
};

// A machine with memory, registers as a fresh run sets them (R7 at the top
// of memory, flags 0).
struct Machine {
  FilterVm vm;
  Machine() {
    vm.prepare();
    for (uint32_t& reg : vm.registers) reg = 0;
    vm.registers[7] = kVmMemorySize;
    vm.flags = 0;
  }
  bool run(ParsedProgram& program) { return vm.execute(program.code(), program.count()); }
  bool run(const VmAssembler& assembler) {
    ParsedProgram program(assembler.build());
    return run(program);
  }
  uint32_t word(uint32_t address) const { return loadVmWord(vm.memory + address); }
};

}  // namespace vmtest
