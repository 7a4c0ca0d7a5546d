// The packer's filter for x64 code, run natively. Its program (the source
// is in pack/x64_operand_filter.cpp) scans the block for `call/jmp
// [rip+d]` (FF 15, FF 25) and REX `mov/lea/mov` with a RIP-relative operand
// and makes each displacement relative again. This routine walks the
// program's own control flow: the same two loops (four positions per round
// while they fit below R3, then one at a time up to R2), the same table in
// memory, and a count of every instruction the interpreter would count on
// the way. So memory, registers, flags and the work charged come out as the
// interpreter leaves them for any registers and memory; the cases where
// that would need more than this walk go to the interpreter.
#include "unpack/filter_vm.h"

namespace {

// The program's table, its static data behind 64 bytes of global data:
// bit 0 marks a byte that may start an instruction, bit 1 a REX form's
// opcode. The program reads it at this fixed address whatever lies there
// (a record with user data moves the static data away), and so does this
// routine.
const uint32_t kTableAddress = kVmGlobalAddress + 0x40;
const uint8_t kFirstByte = 1;
const uint8_t kRexOpcode = 2;

// The most instructions the program counts: per byte of the block at most
// 18 (a first byte in the one-at-a-time loop whose ModRM test fails: 5 to
// find it, 11 to reject it, 2 to resume), plus 13 once (8 to set up, 2 to
// resume at the start, 1 to leave the four-position loop, 2 to end), which
// 16 rounds up.
const uint64_t kMostPerByte = 18;
const uint64_t kMostOnce = 16;

// The flags `cmp` and `sub` leave.
inline uint32_t subtractFlags(uint32_t x, uint32_t y) {
  const uint32_t result = x - y;
  return result == 0 ? kVmZeroFlag : ((result > x ? kVmCarryFlag : 0) | (result & kVmSignFlag));
}

}  // namespace

bool FilterVm::runX64Operands(int32_t budget) {
  uint32_t* const r = registers;
  const uint32_t length = r[4];
  // A block below the global area keeps every read and write of the scan
  // inside it, away from the table and the output words; `ret` ends the
  // run only with R7 at the top; and a run that cannot reach the budget
  // never stops at a jump.
  if (length > kVmGlobalAddress || r[7] < kVmMemorySize) return false;
  if (budget <= 0 || uint64_t(budget) <= kMostPerByte * length + kMostOnce) return false;

  // mov R2, R4; sub R2, 7; jb done
  uint64_t count = 3;
  const uint32_t last = length - 7;  // R2: the last position a scan examines
  r[2] = last;
  if (length < 7) {
    flags = subtractFlags(length, 7);
    workDone += count;
    return true;
  }
  // mov R3, R2; sub R3, 2; jae bounded; [mov R3, 0]; mov R0, 0
  const uint32_t fourEnd = last >= 2 ? last - 2 : 0;  // R3
  count += last >= 2 ? 4 : 5;
  r[3] = fourEnd;

  uint8_t* const m = memory;
  const uint8_t* const table = memory + kTableAddress;
  uint32_t pos = 0;  // R0
  uint32_t byte = r[1];
  uint32_t instructionEnd = r[5];  // R5: where the instruction ends in the file
  for (;;) {
    // resume: cmp R0, R3; jb four
    count += 2;
    bool found = false;
    if (pos < fourEnd) {
      for (;;) {
        // four: movzx, test, jnz per position; at[k] adds k times inc R0.
        const uint8_t* p = m + pos;
        uint32_t k = 0;
        while (k < 4 && !(table[p[k]] & kFirstByte)) k++;
        if (k < 4) {
          count += 4 * k + 3;
          byte = p[k];
          pos += k;
          found = true;
          break;
        }
        // add R0, 4; cmp R0, R3; jb four; [jmp single]
        count += 15;
        byte = p[3];
        pos += 4;
        if (pos >= fourEnd) {
          count += 1;
          break;
        }
      }
    }
    if (!found) {
      for (;;) {
        // single: cmp R0, R2; ja done
        count += 2;
        if (pos > last) {
          flags = subtractFlags(pos, last);
          r[0] = pos;
          r[1] = byte;
          r[5] = instructionEnd;
          workDone += count;
          return true;
        }
        // movzx R1, [R0]; test [R1 + table], 1; jnz candidate; [inc R0; jmp single]
        count += 3;
        byte = m[pos];
        if (table[byte] & kFirstByte) break;
        count += 2;
        pos++;
      }
    }

    // candidate: cmp R1, 0xFF; jnz rex
    count += 2;
    uint32_t opcodeBytes = 0;
    if (byte == 0xFF) {
      // movzx R1, [R0 + 1]; cmp R1, 0x15; jz call; [cmp R1, 0x25; jnz next]
      count += 3;
      byte = m[pos + 1];
      if (byte == 0x15) {
        opcodeBytes = 2;
      } else {
        count += 2;
        if (byte == 0x25) opcodeBytes = 2;
      }
    } else {
      // rex: movzx R1, [R0 + 1]; test [R1 + table], 2; jz next;
      // [movzx R1, [R0 + 2]; and R1, 0xC7; cmp R1, 5; jnz next]
      count += 3;
      byte = m[pos + 1];
      if (table[byte] & kRexOpcode) {
        count += 4;
        byte = m[pos + 2] & 0xC7;
        if (byte == 5) opcodeBytes = 3;
      }
    }
    if (opcodeBytes == 0) {
      // next: inc R0; jmp resume
      count += 2;
      pos++;
      continue;
    }
    // mov R5, R0; add R5, R6; add R5, n + 4; sub [R0 + n], R5; add R0, n + 4;
    // jmp resume. The displacement ends at the new R0: nothing read later
    // sees the change.
    count += 6;
    instructionEnd = pos + r[6] + opcodeBytes + 4;
    uint8_t* at = m + pos + opcodeBytes;
    storeVmWord(at, loadVmWord(at) - instructionEnd);
    pos += opcodeBytes + 4;
  }
}
