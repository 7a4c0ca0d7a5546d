// One item of an LZ block: a literal, a match, or a control symbol.
#include "unpack/lz_codes.h"
#include "unpack/lz_decoder.h"

namespace {
// Main-table symbols.
const uint32_t kSymbolEndOfBlock = 256;
const uint32_t kSymbolFilter = 257;
const uint32_t kSymbolRepeat = 258;
const uint32_t kSymbolOldDistance = 259;    // ..262
const uint32_t kSymbolShortDistance = 263;  // ..270
const uint32_t kSymbolLongMatch = 271;      // ..298
// Low-distance symbol that reuses the previous low 4 bits for 16 matches.
const uint32_t kLowDistRepeatSymbol = 16;
const int kLowDistRepeatCount = 15;
}  // namespace

bool LzDecoder::decodeLzItem() {
  uint32_t symbol = decodeSymbol(input, mainTable);
  if (symbol < 256) {
    window[unpPos++] = uint8_t(symbol);
    return true;
  }
  if (symbol >= kSymbolLongMatch) {
    longMatch(symbol - kSymbolLongMatch);
    return true;
  }
  if (symbol >= kSymbolShortDistance) {
    shortDistanceMatch(symbol - kSymbolShortDistance);
    return true;
  }
  if (symbol >= kSymbolOldDistance) {
    oldDistanceMatch(symbol - kSymbolOldDistance);
    return true;
  }
  if (symbol == kSymbolRepeat) {
    if (repeatLength != 0) copyMatch(repeatLength, repeatDist);
    return true;
  }
  if (symbol == kSymbolFilter) return readFilterFromBits();
  return blockEnd();  // kSymbolEndOfBlock
}

void LzDecoder::longMatch(uint32_t slot) {
  uint32_t length = kLengthBase[slot] + 3;
  if (kLengthBits[slot] != 0) length += input.readBits(kLengthBits[slot]);

  uint32_t distSlot = decodeSymbol(input, distTable);
  uint32_t distance = distanceBase[distSlot] + 1;
  int bits = distanceBits[distSlot];
  if (bits > 0) {
    if (distSlot <= 9) {
      distance += input.readBits(bits);
    } else {
      // Slots from 10 on have at least 4 extra bits; the low 4 come from
      // the low-distance table.
      if (bits > 4) distance += input.readBits(bits - 4) << 4;
      if (lowDistRepeat > 0) {
        lowDistRepeat--;
        distance += prevLowDist;
      } else {
        uint32_t low = decodeSymbol(input, lowDistTable);
        if (low == kLowDistRepeatSymbol) {
          lowDistRepeat = kLowDistRepeatCount;
          distance += prevLowDist;
        } else {
          distance += low;
          prevLowDist = low;
        }
      }
    }
  }
  if (distance >= 0x2000) {
    length++;
    if (distance >= 0x40000) length++;
  }
  pushDistance(distance);
  repeatDist = distance;
  repeatLength = length;
  copyMatch(length, distance);
}

void LzDecoder::oldDistanceMatch(uint32_t index) {
  uint32_t distance = recentDist[index];
  for (uint32_t i = index; i > 0; i--) recentDist[i] = recentDist[i - 1];
  recentDist[0] = distance;

  uint32_t slot = decodeSymbol(input, repLenTable);
  uint32_t length = kLengthBase[slot] + 2;
  if (kLengthBits[slot] != 0) length += input.readBits(kLengthBits[slot]);
  repeatDist = distance;
  repeatLength = length;
  copyMatch(length, distance);
}

void LzDecoder::shortDistanceMatch(uint32_t index) {
  uint32_t distance = kShortBase[index] + 1 + input.readBits(kShortBits[index]);
  pushDistance(distance);
  repeatDist = distance;
  repeatLength = 2;
  copyMatch(2, distance);
}

void LzDecoder::pushDistance(uint32_t distance) {
  recentDist[3] = recentDist[2];
  recentDist[2] = recentDist[1];
  recentDist[1] = recentDist[0];
  recentDist[0] = distance;
}

void LzDecoder::copyMatch(uint32_t length, uint32_t distance) {
  makeRoom(length);
  uint32_t from = (unpPos - distance) & kWindowMask;
  if (from < kWindowSize - kMaxCopyLength && unpPos < kWindowSize - kMaxCopyLength) {
    // Neither range reaches the window end. Byte by byte: an overlapping
    // copy (distance < length) repeats the pattern.
    uint8_t* out = window + unpPos;
    const uint8_t* in = window + from;
    for (uint32_t i = 0; i < length; i++) out[i] = in[i];
    unpPos += length;
    return;
  }
  for (uint32_t i = 0; i < length; i++) {
    window[unpPos] = window[from];
    unpPos = (unpPos + 1) & kWindowMask;
    from = (from + 1) & kWindowMask;
  }
}
