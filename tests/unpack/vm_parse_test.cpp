// Bytecode parsing: numbers, operands, opcodes, jump targets, static data,
// the check byte and the recognition of the standard filters.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypt/crc32.h"
#include "pack/standard_filter_code.h"
#include "pack/vm_bit_writer.h"
#include "unpack/vm_code_reader.h"
#include "unpack/vm_test_support.h"

namespace {

using vmtest::Machine;
using vmtest::ParsedProgram;

struct NumberCase {
  std::vector<uint8_t> bytes;
  uint32_t value;
  int bits;
};

// 00 + 4 bits; 01 + 8 bits; 01 0000 + 8 bits (negative); 10 + 16; 11 + 32.
const NumberCase kNumberCases[] = {
    {{0x24}, 9, 6},                          // 00 1001
    {{0x4B, 0xC0}, 0x2F, 10},                // 01 0010 1111
    {{0x43, 0xFC}, 0xFFFFFFFF, 14},          // 01 0000 1111 1111
    {{0x40, 0x00, 0x00}, 0xFFFFFF00, 14},    // 01 0000 0000 0000
    {{0x80, 0x00, 0x40}, 1, 18},             // 10 + 0x0001
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xC0}, 0xFFFFFFFF, 34},
    {{0xC4, 0x8D, 0x15, 0x9E, 0x00}, 0x12345678, 34},
};

// A reader over bytes held in memory, as records and bytecode are read.
struct HeldReader : BitReader {
  explicit HeldReader(const std::vector<uint8_t>& bytes) {
    createBuffer();
    setData(bytes.data(), static_cast<int>(bytes.size()));
  }
};

TEST(VmNumber, FormsAndBitCounts) {
  for (const NumberCase& c : kNumberCases) {
    HeldReader reader(c.bytes);
    EXPECT_EQ(readNumber(&reader), c.value);
    EXPECT_EQ(reader.bytePos * 8 + reader.bitPos, c.bits);
  }
}

// The writer picks the shortest form; the reader takes every value back.
TEST(VmNumber, WriterAndReaderAgree) {
  const uint32_t values[] = {0, 15, 16, 255, 256, 0xFFFF, 0x10000, 0xFFFFFEFF, 0xFFFFFF00, 0xFFFFFFFF, 0x80000000};
  VmBitWriter writer;
  for (uint32_t value : values) writer.putNumber(value);
  HeldReader reader(writer.bytes());
  for (uint32_t value : values) EXPECT_EQ(readNumber(&reader), value);
}

// Past the bytes given the reader sees zero bits, however far it goes,
// also beyond the 32,768 bytes a reader holds.
TEST(VmCodeReader, ZerosPastTheEnd) {
  HeldReader reader({0xFF});
  EXPECT_EQ(peekCode16(&reader), 0xFF00u);
  reader.skip(4);
  EXPECT_EQ(readCodeBits(&reader, 8), 0xF0u);
  reader.skip(8 * 32760);
  EXPECT_EQ(readNumber(&reader), 0u);
  reader.skip(8 * 100000);
  EXPECT_EQ(readCodeBits(&reader, 16), 0u);
  EXPECT_EQ(readNumber(&reader), 0u);

  HeldReader full(std::vector<uint8_t>(40000, 0xFF));
  full.skip(8 * 32767);
  EXPECT_EQ(peekCode16(&full), 0xFF00u);
  full.skip(8);
  EXPECT_EQ(peekCode16(&full), 0u);
}

TEST(VmParse, OperandKinds) {
  VmAssembler assembler;
  assembler.emit(kVmMov, vmReg(5), vmImm(0x12345));
  assembler.emitByte(kVmAdd, vmMem(3), vmImm(0x1AB));  // byte immediates keep 8 bits
  assembler.emit(kVmSub, vmMem(6, 0x3C020), vmAbs(0xFFFFFFF0));
  assembler.emit(kVmRet);
  ParsedProgram program(assembler.build());
  ASSERT_GE(program.count(), 4);
  const VmInstruction* code = program.code();

  EXPECT_EQ(code[0].opcode, kVmMov);
  EXPECT_FALSE(code[0].byteMode);
  EXPECT_EQ(code[0].operand1.kind, kOperandRegister);
  EXPECT_EQ(code[0].operand1.base, 5);
  EXPECT_EQ(code[0].operand2.kind, kOperandImmediate);
  EXPECT_EQ(code[0].operand2.value, 0x12345u);

  EXPECT_EQ(code[1].opcode, kVmAdd);
  EXPECT_TRUE(code[1].byteMode);
  EXPECT_EQ(code[1].operand1.kind, kOperandMemory);
  EXPECT_EQ(code[1].operand1.base, 3);
  EXPECT_EQ(code[1].operand1.displacement, 0u);
  EXPECT_EQ(code[1].operand2.value, 0xABu);

  EXPECT_EQ(code[2].operand1.kind, kOperandMemory);
  EXPECT_EQ(code[2].operand1.base, 6);
  EXPECT_EQ(code[2].operand1.displacement, 0x3C020u);
  EXPECT_EQ(code[2].operand2.kind, kOperandMemory);
  EXPECT_EQ(code[2].operand2.base, kVmBaseSelf);
  EXPECT_EQ(code[2].operand2.value, 0u);
  EXPECT_EQ(code[2].operand2.displacement, 0xFFFFFFF0u);

  EXPECT_EQ(code[3].opcode, kVmRet);
  EXPECT_EQ(code[program.count() - 1].opcode, kVmRet);
}

// Every opcode survives the round trip through its short (0..7) or long
// (8..39) form, with the byte-mode bit exactly where the opcode has one.
TEST(VmParse, EveryOpcodeAndItsByteModeBit) {
  VmAssembler assembler;
  for (int opcode = 0; opcode < kVmOpcodeCount; opcode++) {
    int operands = kVmOpcodeFlags[opcode] & kVmOperandCountMask;
    bool byteMode = (kVmOpcodeFlags[opcode] & kVmHasByteMode) != 0;
    assembler.emit(opcode, operands > 0 ? vmReg(opcode % 8) : VmAsmOperand(),
                   operands > 1 ? vmReg((opcode + 1) % 8) : VmAsmOperand(), byteMode);
  }
  ParsedProgram program(assembler.build());
  ASSERT_GE(program.count(), kVmOpcodeCount + 1);
  for (int opcode = 0; opcode < kVmOpcodeCount; opcode++) {
    const VmInstruction& instruction = program.code()[opcode];
    int operands = kVmOpcodeFlags[opcode] & kVmOperandCountMask;
    EXPECT_EQ(instruction.opcode, opcode);
    EXPECT_EQ(instruction.byteMode, (kVmOpcodeFlags[opcode] & kVmHasByteMode) != 0) << opcode;
    EXPECT_EQ(instruction.operand1.kind, operands > 0 ? kOperandRegister : kOperandNone) << opcode;
    EXPECT_EQ(instruction.operand2.kind, operands > 1 ? kOperandRegister : kOperandNone) << opcode;
    if (operands > 0) EXPECT_EQ(instruction.operand1.base, opcode % 8);
  }
}

struct TargetCase {
  uint32_t encoded;
  int32_t offset;  // relative to the jump's index; absolute for encoded >= 256
};

const TargetCase kTargetCases[] = {
    {0, 0}, {7, 7}, {8, -8}, {15, -1}, {16, 8}, {135, 127}, {136, -128}, {255, -9}, {256, 0}, {300, 44},
};

// Short targets are relative to the jump; 256 and up are absolute indexes.
// Jumps and call get the rule; other one-operand opcodes keep the value.
TEST(VmParse, JumpTargetEncodings) {
  for (int opcode : {kVmJmp, kVmJz, kVmJae, kVmCall}) {
    for (const TargetCase& c : kTargetCases) {
      VmAssembler assembler;
      for (int i = 0; i < 200; i++) assembler.emit(kVmNop);
      assembler.jumpEncoded(opcode, c.encoded);
      assembler.emit(kVmPush, vmImm(c.encoded));
      ParsedProgram program(assembler.build());
      uint32_t expected = c.encoded >= 256 ? static_cast<uint32_t>(c.offset) : static_cast<uint32_t>(200 + c.offset);
      EXPECT_EQ(program.code()[200].operand1.value, expected) << opcode << " " << c.encoded;
      EXPECT_EQ(program.code()[201].operand1.value, c.encoded);
    }
  }
}

// A relative jump back from the first instruction lands before the program
// and so, as an unsigned index beyond its end, ends it with success.
TEST(VmParse, NegativeTargetEndsTheProgram) {
  VmAssembler assembler;
  assembler.jumpEncoded(kVmJmp, 8);  // -8
  assembler.emit(kVmMov, vmReg(0), vmImm(1));
  assembler.emit(kVmRet);
  ParsedProgram program(assembler.build());
  EXPECT_EQ(program.code()[0].operand1.value, 0xFFFFFFF8u);
  Machine machine;
  EXPECT_TRUE(machine.run(program));
  EXPECT_EQ(machine.vm.registers[0], 0u);
}

TEST(VmParse, StaticData) {
  std::vector<uint8_t> data = {1, 2, 3, 0xFE, 0xFF};
  VmAssembler assembler;
  assembler.setStaticData(data);
  assembler.emit(kVmRet);
  ParsedProgram program(assembler.build());
  ASSERT_EQ(program.program.staticData.size(), 5);
  EXPECT_EQ(std::vector<uint8_t>(program.program.staticData.data(), program.program.staticData.data() + 5), data);
  EXPECT_EQ(program.code()[0].opcode, kVmRet);
}

// Static data longer than the code stops at the end of the code.
TEST(VmParse, StaticDataStopsAtTheEndOfTheCode) {
  VmBitWriter writer;
  writer.putBits(0, 8);
  writer.putBits(1, 1);
  writer.putNumber(999);  // 1000 bytes announced
  for (int i = 0; i < 10; i++) writer.putByte(static_cast<uint8_t>(i));
  std::vector<uint8_t> code = writer.bytes();
  uint8_t check = 0;
  for (size_t i = 1; i < code.size(); i++) check ^= code[i];
  code[0] = check;
  ParsedProgram program(code);
  // The ten bytes, and one more from the bits left in the last byte.
  ASSERT_EQ(program.program.staticData.size(), 11);
  for (int i = 0; i < 10; i++) EXPECT_EQ(program.program.staticData[i], i);
  EXPECT_EQ(program.code()[program.count() - 1].opcode, kVmRet);
}

// A wrong check byte gives a program that returns at once; so does an empty
// code.
TEST(VmParse, BadCheckByteGivesARet) {
  VmAssembler assembler;
  assembler.emit(kVmMov, vmReg(0), vmImm(1));
  std::vector<uint8_t> code = assembler.build();
  code[0] ^= 1;
  ParsedProgram program(code);
  ASSERT_EQ(program.count(), 1);
  EXPECT_EQ(program.code()[0].opcode, kVmRet);

  ParsedProgram empty(std::vector<uint8_t>{});
  ASSERT_EQ(empty.count(), 1);
  EXPECT_EQ(empty.code()[0].opcode, kVmRet);
}

TEST(VmParse, StandardFiltersAreRecognisedByLengthAndCrc) {
  for (const VmStandardCode& entry : kVmStandardCodes) {
    std::vector<uint8_t> code = standardFilterCode(entry.kind);
    ASSERT_EQ(code.size(), entry.length);
    EXPECT_EQ(crc32Of(code.data(), code.size()), entry.crc);
    EXPECT_EQ(recogniseStandardFilter(code.data(), static_cast<int>(code.size())), entry.kind);
    ParsedProgram program(code);
    ASSERT_EQ(program.count(), 2);
    EXPECT_EQ(program.code()[0].opcode, kVmStandard);
    EXPECT_EQ(program.code()[0].operand1.value, static_cast<uint32_t>(entry.kind));
    EXPECT_EQ(program.code()[1].opcode, kVmRet);
  }
}

// One byte changed (and the check byte fixed up) is an ordinary program.
TEST(VmParse, ChangedStandardCodeIsInterpreted) {
  std::vector<uint8_t> code = standardFilterCode(kStandardX86Call);
  code[10] ^= 0x40;
  code[0] ^= 0x40;
  EXPECT_EQ(recogniseStandardFilter(code.data(), static_cast<int>(code.size())), kStandardNone);
  ParsedProgram program(code);
  for (int i = 0; i < program.count(); i++) EXPECT_NE(program.code()[i].opcode, kVmStandard);
  EXPECT_EQ(program.code()[program.count() - 1].opcode, kVmRet);
}

// Arbitrary bytecode with a valid check byte always parses into a program
// that ends with ret and names only registers 0..7; past the 32,768 bytes
// held, the code reads as zeros (long runs of `mov` of immediates).
TEST(VmParse, ArbitraryBytecodeParsesSafely) {
  std::mt19937 random(42);
  for (int size : {2, 3, 17, 1000, 40000, 65535}) {
    std::vector<uint8_t> code(size);
    for (uint8_t& byte : code) byte = static_cast<uint8_t>(random());
    uint8_t check = 0;
    for (int i = 1; i < size; i++) check ^= code[i];
    code[0] = check;
    ParsedProgram program(code);
    ASSERT_GE(program.count(), 1);
    EXPECT_EQ(program.code()[program.count() - 1].opcode, kVmRet);
    for (int i = 0; i < program.count(); i++) {
      const VmInstruction& instruction = program.code()[i];
      ASSERT_LT(instruction.opcode, kVmOpcodeCount);
      for (const VmOperand* operand : {&instruction.operand1, &instruction.operand2})
        if (operand->kind == kOperandRegister || (operand->kind == kOperandMemory && operand->base != kVmBaseSelf))
          ASSERT_LT(operand->base, 8);
    }
  }
}

// Running such programs stays inside the machine (checked by the
// sanitizer build) and ends, at the latest when the budget runs out.
TEST(VmParse, ArbitraryProgramsRunToAnEnd) {
  std::mt19937 random(7);
  Machine machine;
  for (int round = 0; round < 20; round++) {
    std::vector<uint8_t> code(64);
    for (uint8_t& byte : code) byte = static_cast<uint8_t>(random());
    uint8_t check = 0;
    for (size_t i = 1; i < code.size(); i++) check ^= code[i];
    code[0] = check;
    ParsedProgram program(code);
    for (uint32_t& reg : machine.vm.registers) reg = random();
    machine.vm.registers[7] = kVmMemorySize;
    machine.run(program);
  }
}

}  // namespace
