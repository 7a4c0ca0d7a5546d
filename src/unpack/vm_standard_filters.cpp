// The standard filters, run natively. Each works on the block at address 0
// (DataSize = R4 bytes) and either changes it in place or writes its result
// right behind it. Parameters come from registers a record may set freely,
// so every routine keeps its addresses inside the VM memory whatever they
// hold; the guards are noted where they are.
#include "unpack/filter_vm.h"

namespace {

// Blocks the in-place filters accept; the others need room for a second copy.
const uint32_t kInPlaceLimit = kVmGlobalAddress;
const uint32_t kTwoCopyLimit = kVmGlobalAddress / 2;

// Which of the three instruction slots of a bundle may hold a branch, by
// the bundle's template (types 0x10..0x1F).
const uint8_t kSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};

// Reads `count` bits at bit `position` of an Itanium bundle.
uint32_t bundleBits(const uint8_t* bundle, uint32_t position, uint32_t count) {
  return (loadVmWord(bundle + position / 8) >> (position & 7)) & ((1u << count) - 1);
}

void setBundleBits(uint8_t* bundle, uint32_t position, uint32_t count, uint32_t value) {
  uint8_t* word = bundle + position / 8;
  uint32_t shift = position & 7;
  uint32_t mask = ((1u << count) - 1) << shift;
  storeVmWord(word, (loadVmWord(word) & ~mask) | ((value << shift) & mask));
}

inline int absolute(int value) { return value < 0 ? -value : value; }

// Channels beyond the block length select no bytes at all; limiting them to
// the block length gives the same result without 32-bit overflow of the
// positions, and without billions of empty rounds.
inline uint32_t usefulChannels(uint32_t channels, uint32_t dataSize) {
  return channels < dataSize ? channels : dataSize;
}

}  // namespace

void FilterVm::runStandard(int kind) {
  switch (kind) {
    case kStandardX86Call: runX86(false); break;
    case kStandardX86CallJump: runX86(true); break;
    case kStandardItaniumBranch: runItanium(); break;
    case kStandardDelta: runDelta(); break;
    case kStandardRgb: runRgb(); break;
    case kStandardAudio: runAudio(); break;
    case kStandardTextCase: runTextCase(); break;
    default: break;
  }
}

void FilterVm::runX86(bool withJumps) {
  uint32_t dataSize = registers[4];
  uint32_t fileOffset = registers[6];
  if (dataSize >= kInPlaceLimit) return;
  for (uint32_t pos = 0; pos + 4 < dataSize;) {
    uint8_t b = memory[pos++];
    if (b != 0xE8 && !(withJumps && b == 0xE9)) continue;
    uint32_t offset = pos + fileOffset;
    int32_t address = static_cast<int32_t>(loadVmWord(memory + pos));
    if (address < 0) {
      if (static_cast<int32_t>(static_cast<uint32_t>(address) + offset) >= 0)
        storeVmWord(memory + pos, static_cast<uint32_t>(address) + 0x1000000);
    } else if (address < 0x1000000) {
      storeVmWord(memory + pos, static_cast<uint32_t>(address) - offset);
    }
    pos += 4;
  }
}

void FilterVm::runItanium() {
  uint32_t dataSize = registers[4];
  uint32_t fileOffset = registers[6] >> 4;
  if (dataSize >= kInPlaceLimit) return;
  for (uint32_t pos = 0; pos + 21 < dataSize; pos += 16, fileOffset++) {
    uint8_t* bundle = memory + pos;
    int templ = (bundle[0] & 0x1F) - 16;
    if (templ < 0) continue;
    uint8_t slots = kSlotMasks[templ];
    for (uint32_t slot = 0; slot < 3; slot++) {
      if ((slots & (1u << slot)) == 0) continue;
      uint32_t start = slot * 41 + 5;
      if (bundleBits(bundle, start + 37, 4) != 5) continue;
      uint32_t target = bundleBits(bundle, start + 13, 20);
      setBundleBits(bundle, start + 13, 20, (target - fileOffset) & 0xFFFFF);
    }
  }
}

void FilterVm::runDelta() {
  uint32_t dataSize = registers[4];
  writeWord(kVmOutputStartAddress, dataSize);
  if (dataSize >= kTwoCopyLimit) return;
  uint32_t channels = usefulChannels(registers[0], dataSize);
  uint32_t src = 0;
  for (uint32_t channel = 0; channel < channels; channel++) {
    uint8_t prev = 0;
    for (uint32_t dst = dataSize + channel; dst < 2 * dataSize; dst += channels) {
      prev = static_cast<uint8_t>(prev - memory[src++]);
      memory[dst] = prev;
    }
  }
}

void FilterVm::runRgb() {
  uint32_t dataSize = registers[4];
  uint32_t width = registers[0] - 3;
  uint32_t posR = registers[1];
  writeWord(kVmOutputStartAddress, dataSize);
  if (dataSize >= kTwoCopyLimit) return;
  uint8_t* dest = memory + dataSize;
  uint32_t src = 0;
  for (uint32_t channel = 0; channel < 3; channel++) {
    uint32_t prev = 0;
    for (uint32_t i = channel; i < dataSize; i += 3) {
      uint32_t predicted = prev;
      int32_t upper = static_cast<int32_t>(i - width);
      if (upper >= 3) {
        // A width beyond the block (or below 3) makes the upper row lie
        // outside the output; such positions are reduced modulo the memory
        // size like every address the machine forms.
        uint32_t upperAddress = (dataSize + static_cast<uint32_t>(upper)) & kVmAddressMask;
        int up = memory[upperAddress];
        int upLeft = memory[(upperAddress - 3) & kVmAddressMask];
        int estimate = static_cast<int>(prev) + up - upLeft;
        int pa = absolute(estimate - static_cast<int>(prev));
        int pb = absolute(estimate - up);
        int pc = absolute(estimate - upLeft);
        if (pa <= pb && pa <= pc) predicted = prev;
        else if (pb <= pc) predicted = static_cast<uint32_t>(up);
        else predicted = static_cast<uint32_t>(upLeft);
      }
      prev = (predicted - memory[src++]) & 0xFF;
      dest[i] = static_cast<uint8_t>(prev);
    }
  }
  // posR is unsigned: a "negative" start skips the pass instead of reaching
  // below the output, and the bound is kept without 32-bit wrap for blocks
  // shorter than 3 bytes.
  for (uint64_t i = posR; i + 2 < dataSize; i += 3) {
    uint8_t green = dest[i + 1];
    dest[i] = static_cast<uint8_t>(dest[i] + green);
    dest[i + 2] = static_cast<uint8_t>(dest[i + 2] + green);
  }
}

void FilterVm::runAudio() {
  uint32_t dataSize = registers[4];
  writeWord(kVmOutputStartAddress, dataSize);
  if (dataSize >= kTwoCopyLimit) return;
  uint32_t channels = usefulChannels(registers[0], dataSize);
  uint8_t* dest = memory + dataSize;
  uint32_t src = 0;
  for (uint32_t channel = 0; channel < channels; channel++) {
    uint32_t prevByte = 0;
    int prevDelta = 0;
    int d1 = 0, d2 = 0, d3 = 0;
    int k1 = 0, k2 = 0, k3 = 0;
    uint32_t dif[7] = {0, 0, 0, 0, 0, 0, 0};
    uint32_t n = 0;
    for (uint32_t i = channel; i < dataSize; i += channels) {
      d3 = d2;
      d2 = prevDelta - d1;
      d1 = prevDelta;
      uint32_t predicted = (static_cast<uint32_t>(8 * static_cast<int>(prevByte) + k1 * d1 + k2 * d2 + k3 * d3) >> 3) & 0xFF;
      uint32_t cur = memory[src++];
      uint32_t out = (predicted - cur) & 0xFF;
      dest[i] = static_cast<uint8_t>(out);
      prevDelta = static_cast<int8_t>(static_cast<uint8_t>(out - prevByte));
      prevByte = out;

      int d = static_cast<int8_t>(static_cast<uint8_t>(cur)) * 8;
      dif[0] += absolute(d);
      dif[1] += absolute(d - d1);
      dif[2] += absolute(d + d1);
      dif[3] += absolute(d - d2);
      dif[4] += absolute(d + d2);
      dif[5] += absolute(d - d3);
      dif[6] += absolute(d + d3);
      if ((n & 31) == 0) {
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
          default: break;
        }
      }
      n++;
    }
  }
}

void FilterVm::runTextCase() {
  uint32_t dataSize = registers[4];
  if (dataSize >= kTwoCopyLimit) return;
  uint32_t src = 0;
  uint32_t dst = dataSize;
  while (src < dataSize) {
    uint8_t b = memory[src++];
    if (b == 2) {
      // An escape as the last byte reads the byte after the block, which
      // is still well inside memory (the block is below half of it).
      b = memory[src++];
      if (b != 2) b = static_cast<uint8_t>(b - 32);
    }
    memory[dst++] = b;
  }
  writeWord(kVmOutputSizeAddress, dst - dataSize);
  writeWord(kVmOutputStartAddress, dataSize);
}
