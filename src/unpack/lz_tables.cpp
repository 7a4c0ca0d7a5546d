// Table sets: the code lengths of the four tables of an LZ block, sent as
// (optionally delta-) coded lengths, and the block ends that lead to them.
#include "common/memory.h"
#include "unpack/lz_decoder.h"

namespace {
// Worst case read by the 20 length-code nibbles: 20 × 8 bits plus the
// alignment and the two header bits stays under 22 bytes; the check asks for
// 25 before starting.
const int kTableHeadMargin = 25;
// One code-length item: a 15-bit code plus at most 7 bits of run count.
const int kLengthItemMargin = 5;
// 22 bits from any bit offset move the byte position by at most 3.
const int kLengthItemBytes = 3;
}  // namespace

bool LzDecoder::readTableSet() {
  if (input.bytePos > input.readTop - kTableHeadMargin && !fillInput()) return false;
  input.alignToByte();
  uint32_t head = input.peek16();
  if (head & 0x8000) {
    blockKind = kBlockKindPpm;
    return startPpmBlock();
  }
  blockKind = kBlockKindLz;
  prevLowDist = 0;
  lowDistRepeat = 0;
  if (!(head & 0x4000)) fillMemory(oldLengths, 0, sizeof(oldLengths));
  input.skip(2);

  uint8_t codeLengths[kLengthCodeSymbols];
  for (int i = 0; i < kLengthCodeSymbols;) {
    uint32_t length = input.readBits(4);
    if (length == kNibbleEscape) {
      uint32_t zeros = input.readBits(4);
      if (zeros != 0) {
        for (uint32_t n = 0; n < zeros + kNibbleZeroRunBase && i < kLengthCodeSymbols; n++) codeLengths[i++] = 0;
        continue;
      }
    }
    codeLengths[i++] = uint8_t(length);
  }
  buildTable(lengthTable, codeLengths, kLengthCodeSymbols);

  uint8_t lengths[kTableSetLengths];
  if (!readLengthCodes(lengths)) return false;

  haveTables = true;
  if (input.bytePos > input.readTop) return false;
  buildTable(mainTable, lengths, kMainSymbols, kQuickFull);
  buildTable(distTable, lengths + kDistLengthsAt, kDistSymbols);
  buildTable(lowDistTable, lengths + kLowDistLengthsAt, kLowDistSymbols);
  buildTable(repLenTable, lengths + kRepLenLengthsAt, kRepLenSymbols);
  copyMemory(oldLengths, lengths, sizeof(oldLengths));
  return true;
}

bool LzDecoder::readLengthCodes(uint8_t* lengths) {
  int i = 0;
  while (i < kTableSetLengths) {
    if (input.bytePos > input.readTop - kLengthItemMargin && !fillInput()) return false;
    // An item moves the reader by at most kLengthItemBytes, so the check
    // above would not fire before any of the next `items` items: they go
    // in one batch with the position in locals. Near the end of the data
    // (the refill found no more) it is one item per check again.
    int32_t room = input.readTop - kLengthItemMargin - input.bytePos;
    int items = room > 0 ? room / kLengthItemBytes + 1 : 1;
    BitCursor in = input.cursor();
    for (; items > 0 && i < kTableSetLengths; items--) {
      uint32_t code = decodeSymbol(in, lengthTable);
      if (code < kItemRepeatShort) {
        lengths[i] = uint8_t((code + oldLengths[i]) & 15);
        i++;
        continue;
      }
      uint32_t count;
      if (code == kItemRepeatShort || code == kItemZerosShort) count = in.readBits(kShortRunBits) + kShortRunMin;
      else count = in.readBits(kLongRunBits) + kLongRunMin;
      uint8_t value = 0;
      if (code < kItemZerosShort) {
        // A repeat needs a previous length; the first one has none.
        if (i == 0) {
          input.setCursor(in);
          return false;
        }
        value = lengths[i - 1];
      }
      int runEnd = i + int(count);
      if (runEnd > kTableSetLengths) runEnd = kTableSetLengths;
      for (; i < runEnd; i++) lengths[i] = value;
    }
    input.setCursor(in);
  }
  return true;
}

bool LzDecoder::blockEnd() {
  uint32_t bits = input.peek16();
  if (bits & 0x8000) {
    input.skip(1);
    haveTables = false;
    return readTableSet();
  }
  input.skip(2);
  haveTables = !(bits & 0x4000);
  return false;
}
