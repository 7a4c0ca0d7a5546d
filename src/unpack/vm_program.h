// Filter programs: the pre-decoded instructions of the filter machine and the
// parser that turns a record's bytecode into them. Programs are decoded once
// per filter number; every run of that filter number shares the result.
#pragma once

#include "common/dyn_array.h"
#include "common/types.h"

enum VmOpcode {
  kVmMov = 0,
  kVmCmp = 1,
  kVmAdd = 2,
  kVmSub = 3,
  kVmJz = 4,
  kVmJnz = 5,
  kVmInc = 6,
  kVmDec = 7,
  kVmJmp = 8,
  kVmXor = 9,
  kVmAnd = 10,
  kVmOr = 11,
  kVmTest = 12,
  kVmJs = 13,
  kVmJns = 14,
  kVmJb = 15,
  kVmJbe = 16,
  kVmJa = 17,
  kVmJae = 18,
  kVmPush = 19,
  kVmPop = 20,
  kVmCall = 21,
  kVmRet = 22,
  kVmNot = 23,
  kVmShl = 24,
  kVmShr = 25,
  kVmSar = 26,
  kVmNeg = 27,
  kVmPusha = 28,
  kVmPopa = 29,
  kVmPushf = 30,
  kVmPopf = 31,
  kVmMovzx = 32,
  kVmMovsx = 33,
  kVmXchg = 34,
  kVmMul = 35,
  kVmDiv = 36,
  kVmAdc = 37,
  kVmSbb = 38,
  kVmNop = 39,
  // Not encodable in bytecode: stands for a recognised standard filter,
  // which runs natively.
  kVmStandard = 40,
};
const int kVmOpcodeCount = 40;

// Per-opcode flag byte: operand count, whether a byte-mode bit follows the
// opcode, and whether a single immediate operand is a jump target.
const uint8_t kVmOperandCountMask = 3;
const uint8_t kVmHasByteMode = 4;
const uint8_t kVmJump = 8;
const uint8_t kVmCallReturn = 16;
extern const uint8_t kVmOpcodeFlags[kVmOpcodeCount];

enum VmStandardKind {
  kStandardNone = 0,
  kStandardX86Call = 1,
  kStandardX86CallJump = 2,
  kStandardItaniumBranch = 3,
  kStandardRgb = 4,
  kStandardAudio = 5,
  kStandardDelta = 6,
  kStandardTextCase = 7,
};

// The bytecode of a standard filter is known by its length and CRC-32; its
// contents are never interpreted.
struct VmStandardCode {
  uint32_t length;
  uint32_t crc;
  int kind;
};
// Searched in this order; the first match wins.
extern const VmStandardCode kVmStandardCodes[7];

// Our packer's filter for x64 code (pack/x64_operand_filter.h) travels as
// bytecode, which any unpacker of the format can interpret. This one knows
// the bytecode by its length and CRC-32, as it knows the standard filters,
// and runs it natively with the interpreter's result.
const uint32_t kX64OperandCodeLength = 445;
const uint32_t kX64OperandCodeCrc = 0x7978A600;

// How a parsed program runs.
enum VmNativeProgram {
  kVmInterpreted = 0,
  kVmNativeX64Operands = 1,
};

enum VmOperandKind { kOperandNone = 0, kOperandRegister, kOperandImmediate, kOperandMemory };

// `base` of an operand that refers to its own `value` field rather than to a
// register.
const uint8_t kVmBaseSelf = 8;

struct VmOperand {
  uint8_t kind;
  // Register number 0..7, or kVmBaseSelf.
  uint8_t base;
  // Register number, immediate value (programs may write to it, and the
  // change persists for later runs), or the standard-filter kind.
  uint32_t value;
  uint32_t displacement;
};

struct VmInstruction {
  uint8_t opcode;
  bool byteMode;
  VmOperand operand1;
  VmOperand operand2;
};

struct VmProgram {
  DynArray<VmInstruction> instructions;
  DynArray<uint8_t> staticData;
  // A VmNativeProgram. A native program keeps its parsed instructions for
  // the runs its routine leaves to the interpreter.
  uint8_t native = kVmInterpreted;
};

class BitReader;

// Replaces `program` by the instructions of `code`, read through
// `codeReader` (the machine's own, with its buffer created): it holds the
// first 32,768 code bytes, and bits beyond them read as zeros. A code whose
// first byte is not the XOR of the others becomes a program that returns at
// once; a recognised standard filter becomes the native pseudo-instruction;
// the x64 operand filter is parsed and marked native. Every program ends
// with `ret`. Never fails (out of memory ends the
// process).
void parseProgram(BitReader* codeReader, const uint8_t* code, int size, VmProgram* program);

// The standard-filter kind of a bytecode, or kStandardNone.
int recogniseStandardFilter(const uint8_t* code, int size);
