/*
 * Encodes VmAssembler's recorded instructions as bytecode. emit, jump and jumpEncoded only append
 * Items, and bind records the index the next Item will get, so a label may be bound before or
 * after the jumps that use it. build resolves labels, writes the static data, opcodes, byte-mode
 * bits and operands through VmBitWriter, then stores the XOR of all later bytes in the first byte.
 */
#include "pack/vm_assembler.h"

#include <stdexcept>

#include "pack/vm_bit_writer.h"

namespace {

// Operand prefixes: 1 register, 00 immediate, 010 [reg], 0110 [reg+disp], 0111 [address]. A
// byte-mode immediate is one raw byte; other values are variable-length numbers.
void putOperand(VmBitWriter& out, const VmAsmOperand& operand, bool byteMode) {
  switch (operand.kind) {
    case VmAsmOperand::kRegister:
      out.putBits(1, 1);
      out.putBits(static_cast<uint32_t>(operand.reg), 3);
      break;
    case VmAsmOperand::kImmediate:
      out.putBits(0, 2);
      if (byteMode) out.putBits(operand.value & 0xFF, 8);
      else out.putNumber(operand.value);
      break;
    case VmAsmOperand::kMemoryRegister:
      out.putBits(2, 3);
      out.putBits(static_cast<uint32_t>(operand.reg), 3);
      break;
    case VmAsmOperand::kMemoryRegisterOffset:
      out.putBits(6, 4);
      out.putBits(static_cast<uint32_t>(operand.reg), 3);
      out.putNumber(operand.value);
      break;
    case VmAsmOperand::kMemoryAbsolute:
      out.putBits(7, 4);
      out.putNumber(operand.value);
      break;
    case VmAsmOperand::kNone:
      throw std::logic_error("operand missing");
  }
}

}  // namespace

int VmAssembler::emit(int opcode, VmAsmOperand a, VmAsmOperand b, bool byteMode) {
  if (opcode < 0 || opcode >= kVmOpcodeCount) throw std::logic_error("opcode not encodable");
  instructions_.push_back({opcode, byteMode, a, b, -1});
  return size() - 1;
}

int VmAssembler::newLabel() {
  labels_.push_back(-1);
  return static_cast<int>(labels_.size()) - 1;
}

// labels_.at throws on a label never made; binding twice keeps the last index.
void VmAssembler::bind(int label) { labels_.at(label) = size(); }

int VmAssembler::jump(int opcode, int label) {
  instructions_.push_back({opcode, false, VmAsmOperand(), VmAsmOperand(), label});
  return size() - 1;
}

int VmAssembler::jumpEncoded(int opcode, uint32_t encoded) { return emit(opcode, vmImm(encoded)); }

std::vector<uint8_t> VmAssembler::build() const {
  VmBitWriter out;
  out.putBits(0, 8);  // the check byte, filled in below
  if (staticData_.empty()) {
    out.putBits(0, 1);
  } else {
    out.putBits(1, 1);
    // The size is written minus one, so an empty table uses the zero flag bit instead.
    out.putNumber(static_cast<uint32_t>(staticData_.size() - 1));
    for (uint8_t byte : staticData_) out.putByte(byte);
  }
  for (const Item& item : instructions_) {
    // Opcodes below 8 take four bits; the rest take six bits holding opcode + 24, so opcode 8 is
    // written 100000.
    if (item.opcode < 8) out.putBits(static_cast<uint32_t>(item.opcode), 4);
    else out.putBits(static_cast<uint32_t>(item.opcode + 24), 6);
    uint8_t flags = kVmOpcodeFlags[item.opcode];
    if (flags & kVmHasByteMode) out.putBits(item.byteMode ? 1 : 0, 1);
    int operands = flags & kVmOperandCountMask;
    VmAsmOperand first = item.a;
    if (item.label >= 0) {
      int target = labels_.at(item.label);
      if (target < 0) throw std::logic_error("label not bound");
      // A label becomes the immediate absolute index + 256. A label bound after the last
      // instruction gives size().
      first = vmImm(static_cast<uint32_t>(target) + 256);
    }
    if (operands > 0) putOperand(out, first, item.byteMode && (flags & kVmHasByteMode));
    if (operands > 1) putOperand(out, item.b, item.byteMode && (flags & kVmHasByteMode));
  }
  std::vector<uint8_t> code = out.bytes();
  uint8_t check = 0;
  // Covers every byte after the first, including the zero padding of the last byte.
  for (size_t i = 1; i < code.size(); i++) check ^= code[i];
  code[0] = check;
  return code;
}
