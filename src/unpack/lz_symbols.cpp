// The items of an LZ block: literals, matches and control symbols. The hot
// loop keeps the reader's position and the window position in locals and
// decodes item after item until the input margin or the free room before
// unwritten output runs short; the main loop then refills or flushes and
// comes back, exactly as if it had run once per item.
#include "unpack/lz_copy.h"
#include "unpack/lz_decoder.h"

namespace {
// Copies whose ranges both start below this never reach the window end.
const uint32_t kStraightLimit = kWindowSize - kMaxCopyLength;
}  // namespace

// Inline: it runs for every match of the hot loop below.
inline uint32_t LzDecoder::copyMatchAt(uint32_t position, uint32_t length, uint32_t distance) {
  // The periodic flush leaves room for any LZ match but one: a 260-byte
  // match into exactly 260 free bytes would make the position meet
  // flushedPos, and the whole window would then look written. PPMd matches
  // reach 287 bytes. Such copies flush first.
  uint32_t from = (position - distance) & kWindowMask;
  if (from < kStraightLimit && position < kStraightLimit &&
      (flushedPos == position || ((flushedPos - position) & kWindowMask) > length)) {
    lzcopy::copyStraight(window, position, from, length);
    return position + length;
  }
  return copyMatchAtEdge(position, length, distance);
}

// The rare copies: ones that flush first, and ones that reach the window end.
uint32_t LzDecoder::copyMatchAtEdge(uint32_t position, uint32_t length, uint32_t distance) {
  if (flushedPos != position && ((flushedPos - position) & kWindowMask) <= length) {
    unpPos = position;
    flush();
  }
  uint32_t from = (position - distance) & kWindowMask;
  if (from < kStraightLimit && position < kStraightLimit) {
    lzcopy::copyStraight(window, position, from, length);
    return position + length;
  }
  for (uint32_t i = 0; i < length; i++) {
    window[position] = window[from];
    position = (position + 1) & kWindowMask;
    from = (from + 1) & kWindowMask;
  }
  return position;
}

void LzDecoder::copyMatch(uint32_t length, uint32_t distance) { unpPos = copyMatchAt(unpPos, length, distance); }

bool LzDecoder::decodeLzItems() {
  BitCursor in = input.cursor();
  const int32_t readBorder = input.readBorder;
  uint8_t* const out = window;
  uint32_t position = unpPos;
  for (;;) {
    uint32_t symbol = decodeSymbolFullQuick(in, mainTable);
    if (symbol < 256) {
      out[position++] = uint8_t(symbol);
    } else if (symbol >= kSymbolLongMatch) {
      uint32_t slot = symbol - kSymbolLongMatch;
      uint32_t length = kLengthBase[slot] + kMinMatchLength;
      if (kLengthBits[slot] != 0) length += in.readBits(kLengthBits[slot]);

      uint32_t distSlot = decodeSymbol(in, distTable);
      uint32_t distance = kDistanceSlotTable.base[distSlot] + 1;
      uint32_t bits = kDistanceSlotTable.bits[distSlot];
      if (distSlot < kFirstLowDistSlot) {
        if (bits > 0) distance += in.readBits(bits);
      } else {
        // Slots from 10 on have at least 4 extra bits; the low 4 come from
        // the low-distance table.
        if (bits > 4) distance += in.readBits(bits - 4) << 4;
        if (lowDistRepeat > 0) {
          lowDistRepeat--;
          distance += prevLowDist;
        } else {
          uint32_t low = decodeSymbol(in, lowDistTable);
          if (low == kLowDistRepeatSymbol) {
            lowDistRepeat = kLowDistRepeatCount;
            distance += prevLowDist;
          } else {
            distance += low;
            prevLowDist = low;
          }
        }
      }
      if (distance >= kLongerMatchDistance) {
        length++;
        if (distance >= kLongestMatchDistance) length++;
      }
      pushDistance(distance);
      repeatDist = distance;
      repeatLength = length;
      position = copyMatchAt(position, length, distance);
    } else if (symbol >= kSymbolShortDistance) {
      uint32_t index = symbol - kSymbolShortDistance;
      uint32_t distance = kShortBase[index] + 1 + in.readBits(kShortBits[index]);
      pushDistance(distance);
      repeatDist = distance;
      repeatLength = kShortMatchLength;
      position = copyMatchAt(position, kShortMatchLength, distance);
    } else if (symbol >= kSymbolOldDistance) {
      uint32_t index = symbol - kSymbolOldDistance;
      uint32_t distance = recentDist[index];
      for (uint32_t i = index; i > 0; i--) recentDist[i] = recentDist[i - 1];
      recentDist[0] = distance;

      uint32_t slot = decodeSymbol(in, repLenTable);
      uint32_t length = kLengthBase[slot] + kMinRepLength;
      if (kLengthBits[slot] != 0) length += in.readBits(kLengthBits[slot]);
      repeatDist = distance;
      repeatLength = length;
      position = copyMatchAt(position, length, distance);
    } else if (symbol == kSymbolRepeat) {
      if (repeatLength != 0) position = copyMatchAt(position, repeatLength, repeatDist);
    } else {
      // A filter record or the end of the block: both read on through the
      // reader itself.
      input.setCursor(in);
      unpPos = position;
      return symbol == kSymbolFilter ? readFilterFromBits() : blockEnd();
    }

    // What the main loop would check before the next item.
    position &= kWindowMask;
    if (in.bytePos > readBorder) break;
    if (flushedPos != position && ((flushedPos - position) & kWindowMask) < kFlushMargin) break;
  }
  input.setCursor(in);
  unpPos = position;
  return true;
}

void LzDecoder::pushDistance(uint32_t distance) {
  recentDist[3] = recentDist[2];
  recentDist[2] = recentDist[1];
  recentDist[1] = recentDist[0];
  recentDist[0] = distance;
}
