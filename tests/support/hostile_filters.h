// Filter programs and records of the hostile streams the resource rule
// (common/resource_limits.h) is held to: the unpack tests assert the bounds
// on them, bench/hostile builds whole archives of them to measure `vok`.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/filter_record_writer.h"
#include "pack/vm_assembler.h"
#include "unpack/filter_vm.h"

namespace hostile {

// States an output of 0x3BFFF bytes, whatever the block.
inline std::vector<uint8_t> largeOutputProgram() {
  VmAssembler assembler;
  assembler.emit(kVmMov, vmAbs(kVmOutputSizeAddress), vmImm(0x3BFFF));
  assembler.emit(kVmRet);
  return assembler.build();
}

// One jump to itself.
inline std::vector<uint8_t> loopProgram() {
  VmAssembler assembler;
  int loop = assembler.newLabel();
  assembler.bind(loop);
  assembler.jump(kVmJmp, loop);
  return assembler.build();
}

inline std::vector<uint8_t> returnProgram() {
  VmAssembler assembler;
  assembler.emit(kVmRet);
  return assembler.build();
}

// A region of `length` bytes `start` bytes ahead: a new filter `number`
// with `code`, or (number -1, no code) the last filter with its length.
inline FilterRecordSpec region(int number, const std::vector<uint8_t>& code, uint32_t start, uint32_t length) {
  FilterRecordSpec spec;
  spec.number = number;
  spec.code = code;
  spec.blockStart = start;
  spec.giveLength = number >= 0;
  spec.blockLength = length;
  return spec;
}

}  // namespace hostile
