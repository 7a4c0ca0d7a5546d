// Builds filter-machine bytecode for tests and the packer: instructions are
// added through a small builder API and encoded on build() in the bytecode
// format, with the XOR check byte in front. Jump and call targets are
// labels (encoded as absolute instruction indexes) or raw encoded values.
//
//   VmAssembler a;
//   int loop = a.newLabel();
//   a.emit(kVmMov, vmReg(0), vmImm(10));
//   a.bind(loop);
//   a.emit(kVmDec, vmReg(0));
//   a.jump(kVmJnz, loop);
//   a.emit(kVmRet);
//   std::vector<uint8_t> code = a.build();
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/vm_program.h"

struct VmAsmOperand {
  enum Kind { kNone, kRegister, kImmediate, kMemoryRegister, kMemoryRegisterOffset, kMemoryAbsolute };
  Kind kind = kNone;
  int reg = 0;
  uint32_t value = 0;  // immediate, displacement or address
};

inline VmAsmOperand vmReg(int reg) { return {VmAsmOperand::kRegister, reg, 0}; }
inline VmAsmOperand vmImm(uint32_t value) { return {VmAsmOperand::kImmediate, 0, value}; }
// [Rn]
inline VmAsmOperand vmMem(int reg) { return {VmAsmOperand::kMemoryRegister, reg, 0}; }
// [Rn + displacement]
inline VmAsmOperand vmMem(int reg, uint32_t displacement) {
  return {VmAsmOperand::kMemoryRegisterOffset, reg, displacement};
}
// [address]
inline VmAsmOperand vmAbs(uint32_t address) { return {VmAsmOperand::kMemoryAbsolute, 0, address}; }

class VmAssembler {
 public:
  // Static data placed behind the global data at every run.
  void setStaticData(const std::vector<uint8_t>& data) { staticData_ = data; }

  // Adds an instruction; returns its index. `byteMode` is written only for
  // opcodes that have the bit.
  int emit(int opcode, VmAsmOperand a = VmAsmOperand(), VmAsmOperand b = VmAsmOperand(), bool byteMode = false);
  int emitByte(int opcode, VmAsmOperand a, VmAsmOperand b = VmAsmOperand()) { return emit(opcode, a, b, true); }

  int newLabel();
  // The label stands for the next instruction added.
  void bind(int label);
  // A jump or call to a label.
  int jump(int opcode, int label);
  // A jump or call whose immediate is written as given (short relative
  // forms below 256, absolute index + 256 above).
  int jumpEncoded(int opcode, uint32_t encoded);

  int size() const { return static_cast<int>(instructions_.size()); }
  std::vector<uint8_t> build() const;

 private:
  struct Item {
    int opcode;
    bool byteMode;
    VmAsmOperand a, b;
    int label;  // -1: operand a as given
  };
  std::vector<Item> instructions_;
  std::vector<int> labels_;
  std::vector<uint8_t> staticData_;
};
