/*
 * Turns filter bytecode into pre-decoded instructions. parseProgram checks the leading check byte,
 * then maps a known length and CRC-32 to a standard-filter pseudo-instruction. Otherwise it reads
 * optional static data and then instructions one by one, using readOperand for operands and
 * resolveTarget for jump and call targets. The CRC is computed once and serves both the
 * standard-filter lookup and the x64 operand filter mark.
 */
#include "unpack/vm_program.h"

#include "crypt/crc32.h"
#include "unpack/vm_code_reader.h"

// Packs the operand count (0..2, under kVmOperandCountMask) with the flag bits; for example,
// VM_FLAGS(2, kVmHasByteMode) is 6.
#define VM_FLAGS(operands, extra) static_cast<uint8_t>((operands) | (extra))

// Indexed by opcode in VmOpcode order; kVmStandard has no entry because the parser never reads it
// from bytecode.
const uint8_t kVmOpcodeFlags[kVmOpcodeCount] = {
    VM_FLAGS(2, kVmHasByteMode),  // mov
    VM_FLAGS(2, kVmHasByteMode),  // cmp
    VM_FLAGS(2, kVmHasByteMode),  // add
    VM_FLAGS(2, kVmHasByteMode),  // sub
    VM_FLAGS(1, kVmJump),         // jz
    VM_FLAGS(1, kVmJump),         // jnz
    VM_FLAGS(1, kVmHasByteMode),  // inc
    VM_FLAGS(1, kVmHasByteMode),  // dec
    VM_FLAGS(1, kVmJump),         // jmp
    VM_FLAGS(2, kVmHasByteMode),  // xor
    VM_FLAGS(2, kVmHasByteMode),  // and
    VM_FLAGS(2, kVmHasByteMode),  // or
    VM_FLAGS(2, kVmHasByteMode),  // test
    VM_FLAGS(1, kVmJump),         // js
    VM_FLAGS(1, kVmJump),         // jns
    VM_FLAGS(1, kVmJump),         // jb
    VM_FLAGS(1, kVmJump),         // jbe
    VM_FLAGS(1, kVmJump),         // ja
    VM_FLAGS(1, kVmJump),         // jae
    VM_FLAGS(1, 0),               // push
    VM_FLAGS(1, 0),               // pop
    VM_FLAGS(1, kVmCallReturn),   // call
    VM_FLAGS(0, kVmCallReturn),   // ret
    VM_FLAGS(1, kVmHasByteMode),  // not
    VM_FLAGS(2, kVmHasByteMode),  // shl
    VM_FLAGS(2, kVmHasByteMode),  // shr
    VM_FLAGS(2, kVmHasByteMode),  // sar
    VM_FLAGS(1, kVmHasByteMode),  // neg
    VM_FLAGS(0, 0),               // pusha
    VM_FLAGS(0, 0),               // popa
    VM_FLAGS(0, 0),               // pushf
    VM_FLAGS(0, 0),               // popf
    VM_FLAGS(2, 0),               // movzx
    VM_FLAGS(2, 0),               // movsx
    VM_FLAGS(2, kVmHasByteMode),  // xchg
    VM_FLAGS(2, kVmHasByteMode),  // mul
    VM_FLAGS(2, kVmHasByteMode),  // div
    VM_FLAGS(2, kVmHasByteMode),  // adc
    VM_FLAGS(2, kVmHasByteMode),  // sbb
    VM_FLAGS(0, 0),               // nop
};

// Each entry holds a length, the CRC-32 of the whole bytecode including its check byte, and a
// kind; standardKindOf scans them in this order.
const VmStandardCode kVmStandardCodes[7] = {
    {53, 0xAD576887, kStandardX86Call},   {57, 0x3CD7E57E, kStandardX86CallJump},
    {120, 0x3769893F, kStandardItaniumBranch}, {29, 0x0E06077D, kStandardDelta},
    {149, 0x1C2C5DC8, kStandardRgb},      {216, 0xBC85E701, kStandardAudio},
    {40, 0x46B9C560, kStandardTextCase},
};

namespace {

VmOperand selfOperand(uint8_t kind, uint32_t value) {
  VmOperand operand;
  operand.kind = kind;
  operand.base = kVmBaseSelf;
  operand.value = value;
  operand.displacement = 0;
  return operand;
}

// Adds an operand-free instruction; kindValue lands in operand1.value, which for kVmStandard
// carries the standard-filter kind.
void appendInstruction(VmProgram* program, uint8_t opcode, uint32_t kindValue) {
  VmInstruction instruction;
  instruction.opcode = opcode;
  instruction.byteMode = false;
  instruction.operand1 = selfOperand(kOperandNone, kindValue);
  instruction.operand2 = selfOperand(kOperandNone, 0);
  program->instructions.push(instruction);
}

// With bit 15 set, the operand is a register in bits 14..12 and uses 4 bits. Top bits 00 give an
// immediate: 8 bits in byte mode, else a readNumber. Top bits 01 give memory, which bits 13 and 12
// split into a register base, a register plus displacement, or an absolute displacement.
void readOperand(BitReader* reader, bool byteMode, VmOperand* operand) {
  uint32_t bits = peekCode16(reader);
  *operand = selfOperand(kOperandNone, 0);
  if (bits & 0x8000) {
    operand->kind = kOperandRegister;
    operand->base = static_cast<uint8_t>((bits >> 12) & 7);
    operand->value = operand->base;
    reader->skip(4);
  } else if ((bits & 0xC000) == 0) {
    operand->kind = kOperandImmediate;
    if (byteMode) {
      operand->value = (bits >> 6) & 0xFF;
      reader->skip(10);
    } else {
      reader->skip(2);
      operand->value = readNumber(reader);
    }
  } else {
    operand->kind = kOperandMemory;
    if ((bits & 0x2000) == 0) {
      operand->base = static_cast<uint8_t>((bits >> 10) & 7);
      reader->skip(6);
    } else if ((bits & 0x1000) == 0) {
      operand->base = static_cast<uint8_t>((bits >> 9) & 7);
      reader->skip(7);
      operand->displacement = readNumber(reader);
    } else {
      // An absolute address: the base is the operand's own value, 0.
      reader->skip(4);
      operand->displacement = readNumber(reader);
    }
  }
}

// Jump and call targets are stored as absolute instruction indexes; short
// encodings are relative to the jumping instruction.
uint32_t resolveTarget(uint32_t encoded, uint32_t index) {
  // At index 100, encoded 5 gives 105, 12 gives 96 (an offset of -4 through unsigned wrap), 20
  // gives 112 and 200 gives 36; 300 gives 44 wherever it stands.
  if (encoded >= 256) return encoded - 256;
  uint32_t offset;
  if (encoded < 8) offset = encoded;
  else if (encoded < 16) offset = encoded - 16;
  else if (encoded < 136) offset = encoded - 8;
  else offset = encoded - 264;
  return index + offset;
}

int standardKindOf(uint32_t size, uint32_t crc) {
  for (size_t i = 0; i < VOK_COUNT_OF(kVmStandardCodes); i++)
    if (kVmStandardCodes[i].length == size && kVmStandardCodes[i].crc == crc) return kVmStandardCodes[i].kind;
  return kStandardNone;
}

}  // namespace

int recogniseStandardFilter(const uint8_t* code, int size) {
  if (size <= 0) return kStandardNone;
  return standardKindOf(static_cast<uint32_t>(size), crc32Of(code, static_cast<size_t>(size)));
}

void parseProgram(BitReader* codeReader, const uint8_t* code, int size, VmProgram* program) {
  program->instructions.resize(0);
  program->staticData.resize(0);
  program->native = kVmInterpreted;
  // An empty code still yields a runnable program of a single ret.
  if (size <= 0) {
    appendInstruction(program, kVmRet, 0);
    return;
  }
  // code[0] must equal the XOR of every later byte: for {0x05, 0x01, 0x04}, 0x01 ^ 0x04 = 0x05
  // passes.
  uint8_t check = 0;
  for (int i = 1; i < size; i++) check ^= code[i];
  if (code[0] != check) {
    appendInstruction(program, kVmRet, 0);
    return;
  }
  // The CRC covers the check byte too and is kept for the x64 test at the end.
  const uint32_t crc = crc32Of(code, static_cast<size_t>(size));
  int kind = standardKindOf(static_cast<uint32_t>(size), crc);
  if (kind != kStandardNone) {
    appendInstruction(program, kVmStandard, static_cast<uint32_t>(kind));
    appendInstruction(program, kVmRet, 0);
    return;
  }

  // The reader holds the first 32,768 bytes; bits beyond read as zeros.
  BitReader& reader = *codeReader;
  reader.setData(code, size);
  reader.skip(8);
  // A set first bit announces static data of readNumber + 1 bytes, so 0 means one byte; the loop
  // stops early when the reader reaches the code's end.
  if (readCodeBits(&reader, 1)) {
    uint32_t count = readNumber(&reader) + 1;
    for (uint32_t i = 0; i < count && reader.bytePos < size; i++)
      program->staticData.push(static_cast<uint8_t>(readCodeBits(&reader, 8)));
  }

  // An instruction begun just before the end reads zero bits beyond it for its remaining fields.
  while (reader.bytePos < size) {
    VmInstruction instruction;
    uint32_t bits = peekCode16(&reader);
    // With the top bit clear, the opcode is 4 bits, 0..7. With it set, a 6-bit field of 32..63
    // less 24 gives 8..39; for example, 100000 gives 8 (jmp). Either way the opcode stays within
    // the 40-entry flag table.
    if ((bits & 0x8000) == 0) {
      instruction.opcode = static_cast<uint8_t>(bits >> 12);
      reader.skip(4);
    } else {
      instruction.opcode = static_cast<uint8_t>((bits >> 10) - 24);
      reader.skip(6);
    }
    uint8_t flags = kVmOpcodeFlags[instruction.opcode];
    instruction.byteMode = false;
    if (flags & kVmHasByteMode) instruction.byteMode = readCodeBits(&reader, 1) != 0;
    instruction.operand1 = selfOperand(kOperandNone, 0);
    instruction.operand2 = selfOperand(kOperandNone, 0);
    int operands = flags & kVmOperandCountMask;
    if (operands > 0) readOperand(&reader, instruction.byteMode, &instruction.operand1);
    if (operands > 1) readOperand(&reader, instruction.byteMode, &instruction.operand2);
    // A jump or call with an immediate target gets an absolute index now; its own index is the
    // slot it is about to fill.
    if (operands == 1 && (flags & (kVmJump | kVmCallReturn)) && instruction.operand1.kind == kOperandImmediate) {
      uint32_t index = static_cast<uint32_t>(program->instructions.size());
      instruction.operand1.value = resolveTarget(instruction.operand1.value, index);
    }
    program->instructions.push(instruction);
  }
  // Running past the last parsed instruction therefore always meets a ret.
  appendInstruction(program, kVmRet, 0);
  // The x64 operand filter keeps its parsed instructions and is only marked native.
  if (static_cast<uint32_t>(size) == kX64OperandCodeLength && crc == kX64OperandCodeCrc)
    program->native = kVmNativeX64Operands;
}
