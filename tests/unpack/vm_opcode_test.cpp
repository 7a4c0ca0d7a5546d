// Every data opcode in word and byte mode, with the flags it leaves.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "unpack/vm_test_support.h"

namespace {

using vmtest::Machine;

// Short names for the machine's flag bits, so the expected flags in the table read as combinations
// such as CF | SF.
const uint32_t CF = kVmCarryFlag;
const uint32_t ZF = kVmZeroFlag;
const uint32_t SF = kVmSignFlag;
// Flags before the instruction: opcodes that set no flags must leave them.
const uint32_t kUntouched = 0x5A5A5A5A;

// One table row: a name for the generated test, the opcode and width, the values of R0, R1 and the
// flags before the run, and what all three must hold after it. wantR1 shows whether operand 2 was
// left alone; only xchg changes it.
struct OpcodeCase {
  const char* name;
  int opcode;
  bool byteMode;
  uint32_t r0, r1, flagsIn;
  uint32_t wantR0, wantR1, wantFlags;
};

// Operand 1 is R0, operand 2 (when the opcode has one) is R1. In byte mode
// only the low byte of R0 changes; the upper bytes show that.
const OpcodeCase kCases[] = {
    {"mov", kVmMov, false, 5, 0x12345678, kUntouched, 0x12345678, 0x12345678, kUntouched},
    {"mov.b", kVmMov, true, 0x11223344, 0xAB, kUntouched, 0x112233AB, 0xAB, kUntouched},
    {"cmp less", kVmCmp, false, 1, 2, 0, 1, 2, CF | SF},
    {"cmp equal", kVmCmp, false, 7, 7, CF, 7, 7, ZF},
    {"cmp greater", kVmCmp, false, 3, 2, CF, 3, 2, 0},
    {"cmp.b less", kVmCmp, true, 0x100 | 1, 2, 0, 0x101, 2, CF | SF},
    {"cmp.b equal bytes", kVmCmp, true, 0x1FF, 0x2FF, 0, 0x1FF, 0x2FF, ZF},
    {"add", kVmAdd, false, 2, 3, 0, 5, 3, 0},
    {"add to zero", kVmAdd, false, 0xFFFFFFFF, 1, 0, 0, 1, ZF},
    {"add carry", kVmAdd, false, 0xFFFFFFFF, 2, 0, 1, 2, CF},
    {"add sign", kVmAdd, false, 0x7FFFFFFF, 1, 0, 0x80000000, 1, SF},
    {"add.b wraps without ZF", kVmAdd, true, 0xAABBCCFF, 1, ZF, 0xAABBCC00, 1, 0},
    {"sub", kVmSub, false, 2, 3, 0, 0xFFFFFFFF, 3, CF | SF},
    {"sub to zero", kVmSub, false, 3, 3, 0, 0, 3, ZF},
    {"sub.b", kVmSub, true, 0xAABBCC00, 1, 0, 0xAABBCCFF, 1, CF | SF},
    {"inc", kVmInc, false, 0x7FFFFFFF, 9, CF, 0x80000000, 9, SF},
    {"inc to zero", kVmInc, false, 0xFFFFFFFF, 9, CF, 0, 9, ZF},
    {"inc.b of 0xFF", kVmInc, true, 0xAABBCCFF, 9, ZF, 0xAABBCC00, 9, 0},
    {"dec", kVmDec, false, 0, 9, 0, 0xFFFFFFFF, 9, SF},
    {"dec to zero", kVmDec, false, 1, 9, CF, 0, 9, ZF},
    {"dec.b of 0", kVmDec, true, 0xAABBCC00, 9, 0, 0xAABBCCFF, 9, SF},
    {"xor", kVmXor, false, 0xF0F0F0F0, 0xFFFF0000, CF, 0x0F0FF0F0, 0xFFFF0000, 0},
    {"xor to zero", kVmXor, false, 0x1234, 0x1234, CF, 0, 0x1234, ZF},
    {"xor.b", kVmXor, true, 0xAABBCCF0, 0xFF, 0, 0xAABBCC0F, 0xFF, 0},
    {"and", kVmAnd, false, 0x8000FFFF, 0xFF00FF00, 0, 0x8000FF00, 0xFF00FF00, SF},
    {"and.b to zero", kVmAnd, true, 0xAABBCC0F, 0xF0, 0, 0xAABBCC00, 0xF0, ZF},
    {"or", kVmOr, false, 0x80000000, 1, 0, 0x80000001, 1, SF},
    {"or.b", kVmOr, true, 0xAABBCC01, 0x80, 0, 0xAABBCC81, 0x80, 0},
    {"test", kVmTest, false, 0xF0, 0x0F, CF, 0xF0, 0x0F, ZF},
    {"test sign", kVmTest, false, 0x80000000, 0xFFFFFFFF, 0, 0x80000000, 0xFFFFFFFF, SF},
    {"test.b", kVmTest, true, 0xFF000001, 0xFF000001, 0, 0xFF000001, 0xFF000001, 0},
    {"not", kVmNot, false, 0x0000FFFF, 9, kUntouched, 0xFFFF0000, 9, kUntouched},
    {"not.b", kVmNot, true, 0xAABBCC0F, 9, kUntouched, 0xAABBCCF0, 9, kUntouched},
    {"shl", kVmShl, false, 0x80000001, 1, 0, 2, 1, CF},
    {"shl by 33 is by 1", kVmShl, false, 0x40000000, 33, 0, 0x80000000, 33, SF},
    {"shl to zero", kVmShl, false, 0x80000000, 1, 0, 0, 1, ZF | CF},
    {"shl.b keeps the 32-bit flags", kVmShl, true, 0xAABBCC80, 1, 0, 0xAABBCC00, 1, 0},
    {"shr", kVmShr, false, 3, 1, 0, 1, 1, CF},
    {"shr to zero", kVmShr, false, 1, 1, 0, 0, 1, ZF | CF},
    {"shr.b", kVmShr, true, 0xAABBCC81, 4, CF, 0xAABBCC08, 4, 0},
    {"sar", kVmSar, false, 0x80000000, 4, 0, 0xF8000000, 4, SF},
    {"sar carry", kVmSar, false, 0x80000008, 4, 0, 0xF8000000, 4, SF | CF},
    {"sar.b is unsigned on a byte", kVmSar, true, 0xAABBCC80, 1, 0, 0xAABBCC40, 1, 0},
    {"neg", kVmNeg, false, 5, 9, 0, 0xFFFFFFFB, 9, SF | CF},
    {"neg zero", kVmNeg, false, 0, 9, CF, 0, 9, ZF},
    {"neg.b", kVmNeg, true, 0xAABBCC01, 9, 0, 0xAABBCCFF, 9, SF | CF},
    {"mul", kVmMul, false, 0x10000, 0x10001, kUntouched, 0x10000, 0x10001, kUntouched},
    {"mul.b", kVmMul, true, 0xAABBCC10, 0x11, kUntouched, 0xAABBCC10, 0x11, kUntouched},
    {"div", kVmDiv, false, 7, 2, kUntouched, 3, 2, kUntouched},
    {"div by zero", kVmDiv, false, 7, 0, kUntouched, 7, 0, kUntouched},
    {"div.b", kVmDiv, true, 0xAABBCCFF, 0x110, kUntouched, 0xAABBCC0F, 0x110, kUntouched},
    {"xchg", kVmXchg, false, 1, 2, kUntouched, 2, 1, kUntouched},
    {"xchg.b", kVmXchg, true, 0x11111101, 0x22222202, kUntouched, 0x11111102, 0x22222201, kUntouched},
    {"movzx", kVmMovzx, false, 0xFFFFFFFF, 0x12345680, kUntouched, 0x80, 0x12345680, kUntouched},
    {"movsx", kVmMovsx, false, 0, 0x12345680, kUntouched, 0xFFFFFF80, 0x12345680, kUntouched},
    {"movsx positive", kVmMovsx, false, 0xFFFFFFFF, 0x7F, kUntouched, 0x7F, 0x7F, kUntouched},
    {"adc", kVmAdc, false, 1, 1, CF, 3, 1, 0},
    {"adc to zero", kVmAdc, false, 0xFFFFFFFF, 0, CF, 0, 0, ZF},
    {"adc result equal with carry", kVmAdc, false, 0xFFFFFFFF, 0xFFFFFFFF, CF, 0xFFFFFFFF, 0xFFFFFFFF, CF | SF},
    {"adc without carry", kVmAdc, false, 0xFFFFFFFF, 2, 0, 1, 2, CF},
    {"adc.b", kVmAdc, true, 0xAABBCCFF, 0, CF, 0xAABBCC00, 0, 0},
    {"sbb", kVmSbb, false, 5, 0, CF, 4, 0, 0},
    {"sbb borrow", kVmSbb, false, 0, 0, CF, 0xFFFFFFFF, 0, CF | SF},
    {"sbb result equal with carry", kVmSbb, false, 5, 0xFFFFFFFF, CF, 5, 0xFFFFFFFF, CF},
    {"sbb to zero", kVmSbb, false, 5, 4, CF, 0, 4, ZF},
    {"sbb.b", kVmSbb, true, 0xAABBCC00, 0, CF, 0xAABBCCFF, 0, CF | SF},
    {"nop", kVmNop, false, 1, 2, kUntouched, 1, 2, kUntouched},
};

// Parameterised fixture, so each row of kCases runs and fails as its own named test.
class VmOpcode : public ::testing::TestWithParam<OpcodeCase> {};

TEST_P(VmOpcode, ResultAndFlags) {
  const OpcodeCase& c = GetParam();
  VmAssembler assembler;
  // The operand count comes from the opcode's flag entry; operands the opcode lacks are passed as
  // empty VmAsmOperand, so inc gets only R0 and nop gets none.
  int operands = kVmOpcodeFlags[c.opcode] & kVmOperandCountMask;
  assembler.emit(c.opcode, operands > 0 ? vmReg(0) : VmAsmOperand(), operands > 1 ? vmReg(1) : VmAsmOperand(),
                 c.byteMode);
  // The built program is parsed back, and its first instruction must keep the opcode and byte
  // mode, so an encoding slip stops the case here rather than showing up as a wrong result.
  vmtest::ParsedProgram program(assembler.build());
  ASSERT_EQ(program.code()[0].opcode, c.opcode);
  ASSERT_EQ(program.code()[0].byteMode, c.byteMode);

  // A fresh Machine per row, so no register, flag or memory state carries from one case to the
  // next.
  Machine machine;
  machine.vm.registers[0] = c.r0;
  machine.vm.registers[1] = c.r1;
  machine.vm.flags = c.flagsIn;
  // Each row must run to a successful end; only then are R0, R1 and the flags compared.
  EXPECT_TRUE(machine.run(program));
  EXPECT_EQ(machine.vm.registers[0], c.wantR0) << std::hex << machine.vm.registers[0];
  EXPECT_EQ(machine.vm.registers[1], c.wantR1);
  // The flags are compared as a whole word, so for rows that start from kUntouched (0x5A5A5A5A)
  // any bit cleared or set by an opcode that should not touch the flags makes the case fail.
  EXPECT_EQ(machine.vm.flags, c.wantFlags) << std::hex << machine.vm.flags;
}

// Builds the test name from the row's name by turning every character that is not a letter or
// digit into an underscore, so "cmp.b less" becomes "cmp_b_less". The cast to unsigned char keeps
// isalnum defined for bytes above 0x7F.
std::string caseName(const ::testing::TestParamInfo<OpcodeCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; p++) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Instantiates VmOpcode once per entry of kCases under the prefix Table, naming each test through
// caseName.
INSTANTIATE_TEST_SUITE_P(Table, VmOpcode, ::testing::ValuesIn(kCases), caseName);

// The same operations on memory operands: byte mode touches one byte, word
// mode four, little-endian.
TEST(VmOpcodeMemory, ByteAndWordWidthsInMemory) {
  Machine machine;
  // Both words are stored little-endian, so the byte at 0x100 is 0x44 and the byte at 0x203 is
  // 0x11; R2 points at the first word.
  storeVmWord(machine.vm.memory + 0x100, 0x11223344);
  storeVmWord(machine.vm.memory + 0x200, 0x11223344);
  machine.vm.registers[2] = 0x100;
  VmAssembler assembler;
  // In byte mode only the lowest byte changes: 0x44 + 0x10 = 0x54, giving the word 0x11223354 with
  // its upper three bytes intact.
  assembler.emitByte(kVmAdd, vmMem(2), vmImm(0x10));  // [0x100] byte 0x44 + 0x10
  // In word mode all four bytes take part: 0x11223344 + 0x10000000 = 0x21223344.
  assembler.emit(kVmAdd, vmAbs(0x200), vmImm(0x10000000));
  // R2 + 0x100 addresses 0x200, so this reads back through register-plus-offset addressing the
  // word that the absolute write just changed.
  assembler.emit(kVmMov, vmReg(3), vmMem(2, 0x100));
  assembler.emit(kVmRet);
  EXPECT_TRUE(machine.run(assembler));
  EXPECT_EQ(machine.word(0x100), 0x11223354u);
  EXPECT_EQ(machine.word(0x200), 0x21223344u);
  EXPECT_EQ(machine.vm.registers[3], 0x21223344u);
}

}  // namespace
