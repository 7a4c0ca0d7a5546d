/*
 * Forward forms of the unpacker's filters, each turning plain bytes into what the matching decoder
 * step turns back, before LZ or PPMd packs them. The x86 and Itanium forms rewrite the data in
 * place; the delta, RGB, audio and text-case forms return new buffers.
 */
#include "pack/filter_transforms.h"

#include <stdexcept>

#include "unpack/standard_filter_steps.h"

void x86Encode(std::vector<uint8_t>& data, uint32_t fileOffset, bool withJumps) {
  // The unpacker maps stored values [0, 2^24) to [-offset, 2^24 - offset)
  // and [-offset, 0) to [2^24 - offset, 2^24); this is the reverse map.
  // Call positions are found the same way on both sides: the scan skips the
  // four bytes after each opcode, so it never looks at a changed byte.
  uint32_t size = static_cast<uint32_t>(data.size());
  // pos + 4 < size keeps the four operand bytes after an opcode inside the data.
  for (uint32_t pos = 0; pos + 4 < size;) {
    uint8_t b = data[pos++];
    if (b != 0xE8 && !(withJumps && b == 0xE9)) continue;
    // The offset counts from the byte after the opcode, where pos already points. With offset 100,
    // target -50 is stored as 50, and target 0xFFFFF6 is stored as 0xFFFFFFF6 (-10); targets
    // outside both ranges stay as they are.
    int64_t offset = static_cast<int64_t>(pos) + fileOffset;
    int64_t target = static_cast<int32_t>(loadVmWord(&data[pos]));
    if (target >= -offset && target < 0x1000000 - offset) storeVmWord(&data[pos], static_cast<uint32_t>(target + offset));
    else if (target >= 0x1000000 - offset && target < 0x1000000)
      storeVmWord(&data[pos], static_cast<uint32_t>(target - 0x1000000));
    pos += 4;
  }
}

void itaniumEncode(std::vector<uint8_t>& data, uint32_t fileOffset) {
  // The file offset is passed in units of 16 bytes.
  shiftItaniumBranches(data.data(), static_cast<uint32_t>(data.size()), fileOffset >> 4, true);
}

std::vector<uint8_t> deltaEncode(const std::vector<uint8_t>& data, uint32_t channels) {
  std::vector<uint8_t> out;
  // Output is planar: all bytes of channel 0, then channel 1, and so on. Each stored byte is the
  // previous byte of its channel minus the current one, so channels 2 over 10,12,15,20 give
  // 246,251,244,248.
  for (uint32_t channel = 0; channel < channels; channel++) {
    uint8_t prev = 0;
    for (size_t i = channel; i < data.size(); i += channels) {
      out.push_back(static_cast<uint8_t>(prev - data[i]));
      prev = data[i];
    }
  }
  return out;
}

std::vector<uint8_t> rgbEncode(const std::vector<uint8_t>& data, uint32_t stride, uint32_t posR) {
  if (stride % 3 != 0 || stride < 6) throw std::invalid_argument("rgb stride must be a multiple of 3, at least 6");
  std::vector<uint8_t> planes = data;
  // Red and blue first lose the green byte that follows them, starting at posR.
  for (size_t i = posR; i + 2 < planes.size(); i += 3) {
    planes[i] = static_cast<uint8_t>(planes[i] - planes[i + 1]);
    planes[i + 2] = static_cast<uint8_t>(planes[i + 2] - planes[i + 1]);
  }
  int64_t width = static_cast<int64_t>(stride) - 3;
  std::vector<uint8_t> out;
  for (size_t channel = 0; channel < 3; channel++) {
    int prev = 0;
    for (size_t i = channel; i < planes.size(); i += 3) {
      int predicted = prev;
      // The prediction also uses the bytes stride-3 and stride back, the row above, once those lie
      // at index 3 or later; before that it is the previous byte of the channel.
      int64_t upper = static_cast<int64_t>(i) - width;
      if (upper >= 3) {
        predicted = predictPixel(prev, planes[upper], planes[upper - 3]);
      }
      out.push_back(static_cast<uint8_t>(predicted - planes[i]));
      prev = planes[i];
    }
  }
  return out;
}

std::vector<uint8_t> audioEncode(const std::vector<uint8_t>& data, uint32_t channels) {
  std::vector<uint8_t> out;
  for (uint32_t channel = 0; channel < channels; channel++) {
    AudioPredictor predictor;
    for (size_t i = channel; i < data.size(); i += channels) {
      uint8_t original = data[i];
      // The predictor learns from both the original and the stored byte, the same pair the decoder
      // has after undoing the step.
      uint8_t stored = static_cast<uint8_t>(predictor.predict() - original);
      out.push_back(stored);
      predictor.learn(original, stored);
    }
  }
  return out;
}

std::vector<uint8_t> textCaseEncode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  for (uint8_t b : data) {
    // Byte 2 is the escape: a literal 2 is doubled, and an uppercase letter becomes 2 and its
    // lowercase form, so the output can grow to twice the input.
    if (b == 2) {
      out.push_back(2);
      out.push_back(2);
    } else if (b >= 'A' && b <= 'Z') {
      out.push_back(2);
      out.push_back(static_cast<uint8_t>(b + 32));
    } else {
      out.push_back(b);
    }
  }
  return out;
}
