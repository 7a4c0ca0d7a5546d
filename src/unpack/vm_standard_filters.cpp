// The standard filters, run natively. Each works on the block at address 0
// (DataSize = R4 bytes) and either changes it in place or writes its result
// right behind it. Parameters come from registers a record may set freely,
// so every routine keeps its addresses inside the VM memory whatever they
// hold; the guards are noted where they are.
#include "unpack/filter_vm.h"
#include "unpack/standard_filter_steps.h"

namespace {

// Blocks the in-place filters accept; the others need room for a second copy.
const uint32_t kInPlaceLimit = kVmGlobalAddress;
const uint32_t kTwoCopyLimit = kVmGlobalAddress / 2;

// Channels beyond the block length select no bytes at all; limiting them to
// the block length gives the same result without 32-bit overflow of the
// positions, and without billions of empty rounds.
inline uint32_t usefulChannels(uint32_t channels, uint32_t dataSize) {
  return channels < dataSize ? channels : dataSize;
}

}  // namespace

void FilterVm::runStandard(int kind) {
  // Each standard filter passes over its block about once.
  workDone += registers[4] < kVmMemorySize ? registers[4] : kVmMemorySize;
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
  if (dataSize >= kInPlaceLimit) return;
  shiftItaniumBranches(memory, dataSize, registers[6] >> 4, false);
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
        predicted = static_cast<uint32_t>(predictPixel(static_cast<int>(prev), up, upLeft));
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
    AudioPredictor predictor;
    for (uint32_t i = channel; i < dataSize; i += channels) {
      uint8_t stored = memory[src++];
      uint8_t original = static_cast<uint8_t>(predictor.predict() - stored);
      dest[i] = original;
      predictor.learn(original, stored);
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
