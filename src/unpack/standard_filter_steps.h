// What a standard filter and the packer's inverse of it must do alike: the
// Itanium branch walk, the audio filter's adaptive predictor and the rgb
// filter's pixel predictor. One definition, so that both directions cannot
// drift apart; everything is inline and free of run-time library calls, as
// the stub needs.
#pragma once

#include "common/types.h"
#include "unpack/filter_vm.h"

inline int absoluteValue(int value) { return value < 0 ? -value : value; }

// Which of the three instruction slots of an Itanium bundle may hold a
// branch, by the bundle's template (types 0x10..0x1F).
const uint8_t kItaniumBranchSlots[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};

// Reads `count` bits at bit `position` of an Itanium bundle.
inline uint32_t bundleBits(const uint8_t* bundle, uint32_t position, uint32_t count) {
  return (loadVmWord(bundle + position / 8) >> (position & 7)) & ((1u << count) - 1);
}

inline void setBundleBits(uint8_t* bundle, uint32_t position, uint32_t count, uint32_t value) {
  uint8_t* word = bundle + position / 8;
  uint32_t shift = position & 7;
  uint32_t mask = ((1u << count) - 1) << shift;
  storeVmWord(word, (loadVmWord(word) & ~mask) | ((value << shift) & mask));
}

// Turns the 20-bit branch targets of the bundles in data[0, size) between
// relative (unpacked) and absolute (packed): the packer adds each bundle's
// index in the file, the unpacker subtracts it. `firstBundle` is the index
// of the bundle at data[0].
inline void shiftItaniumBranches(uint8_t* data, uint32_t size, uint32_t firstBundle, bool toAbsolute) {
  uint32_t bundleIndex = firstBundle;
  for (uint32_t pos = 0; pos + 21 < size; pos += 16, bundleIndex++) {
    uint8_t* bundle = data + pos;
    int templ = (bundle[0] & 0x1F) - 16;
    if (templ < 0) continue;
    uint8_t slots = kItaniumBranchSlots[templ];
    for (uint32_t slot = 0; slot < 3; slot++) {
      if ((slots & (1u << slot)) == 0) continue;
      uint32_t start = slot * 41 + 5;
      if (bundleBits(bundle, start + 37, 4) != 5) continue;
      uint32_t target = bundleBits(bundle, start + 13, 20);
      target = toAbsolute ? target + bundleIndex : target - bundleIndex;
      setBundleBits(bundle, start + 13, 20, target & 0xFFFFF);
    }
  }
}

// The audio filter's predictor of one channel: a linear guess from the last
// byte and three past deltas, whose three weights move every 32 bytes
// towards whichever change would have left the smallest errors.
struct AudioPredictor {
  int prevByte = 0;
  int prevDelta = 0;
  int d1 = 0, d2 = 0, d3 = 0;
  int k1 = 0, k2 = 0, k3 = 0;
  uint32_t dif[7] = {0, 0, 0, 0, 0, 0, 0};
  uint32_t count = 0;

  // The guess for the next byte; call once per byte, before learn().
  uint32_t predict() {
    d3 = d2;
    d2 = prevDelta - d1;
    d1 = prevDelta;
    return (static_cast<uint32_t>(8 * prevByte + k1 * d1 + k2 * d2 + k3 * d3) >> 3) & 0xFF;
  }

  // Takes in the byte and what was stored for it (the guess minus the byte).
  void learn(uint8_t original, uint8_t stored) {
    prevDelta = static_cast<int8_t>(static_cast<uint8_t>(original - prevByte));
    prevByte = original;
    int d = static_cast<int8_t>(stored) * 8;
    dif[0] += absoluteValue(d);
    dif[1] += absoluteValue(d - d1);
    dif[2] += absoluteValue(d + d1);
    dif[3] += absoluteValue(d - d2);
    dif[4] += absoluteValue(d + d2);
    dif[5] += absoluteValue(d - d3);
    dif[6] += absoluteValue(d + d3);
    if ((count & 31) == 0) adapt();
    count++;
  }

 private:
  void adapt() {
    uint32_t smallest = dif[0];
    int best = 0;
    for (int j = 1; j < 7; j++) {
      if (dif[j] < smallest) {
        smallest = dif[j];
        best = j;
      }
    }
    for (int j = 0; j < 7; j++) dif[j] = 0;
    switch (best) {
      case 1: if (k1 >= -16) k1--; break;
      case 2: if (k1 < 16) k1++; break;
      case 3: if (k2 >= -16) k2--; break;
      case 4: if (k2 < 16) k2++; break;
      case 5: if (k3 >= -16) k3--; break;
      case 6: if (k3 < 16) k3++; break;
      default: break;  // no change did better than the weights as they are
    }
  }
};

// The rgb filter's guess for a byte from its left, upper and upper-left
// neighbours: whichever lies closest to left + up - upLeft, ties to the left.
inline int predictPixel(int left, int up, int upLeft) {
  int estimate = left + up - upLeft;
  int pa = absoluteValue(estimate - left);
  int pb = absoluteValue(estimate - up);
  int pc = absoluteValue(estimate - upLeft);
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? up : upLeft;
}
