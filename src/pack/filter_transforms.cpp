#include "pack/filter_transforms.h"

#include <cstdlib>
#include <stdexcept>

namespace {

uint32_t loadWord(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void storeWord(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

const uint8_t kBranchSlots[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};

uint32_t bundleBits(const uint8_t* bundle, uint32_t position, uint32_t count) {
  return (loadWord(bundle + position / 8) >> (position & 7)) & ((1u << count) - 1);
}

void setBundleBits(uint8_t* bundle, uint32_t position, uint32_t count, uint32_t value) {
  uint32_t shift = position & 7;
  uint32_t mask = ((1u << count) - 1) << shift;
  uint8_t* word = bundle + position / 8;
  storeWord(word, (loadWord(word) & ~mask) | ((value << shift) & mask));
}

}  // namespace

void x86Encode(std::vector<uint8_t>& data, uint32_t fileOffset, bool withJumps) {
  // The unpacker maps stored values [0, 2^24) to [-offset, 2^24 - offset)
  // and [-offset, 0) to [2^24 - offset, 2^24); this is the reverse map.
  // Call positions are found the same way on both sides: the scan skips the
  // four bytes after each opcode, so it never looks at a changed byte.
  uint32_t size = static_cast<uint32_t>(data.size());
  for (uint32_t pos = 0; pos + 4 < size;) {
    uint8_t b = data[pos++];
    if (b != 0xE8 && !(withJumps && b == 0xE9)) continue;
    int64_t offset = static_cast<int64_t>(pos) + fileOffset;
    int64_t target = static_cast<int32_t>(loadWord(&data[pos]));
    if (target >= -offset && target < 0x1000000 - offset) storeWord(&data[pos], static_cast<uint32_t>(target + offset));
    else if (target >= 0x1000000 - offset && target < 0x1000000)
      storeWord(&data[pos], static_cast<uint32_t>(target - 0x1000000));
    pos += 4;
  }
}

void itaniumEncode(std::vector<uint8_t>& data, uint32_t fileOffset) {
  uint32_t size = static_cast<uint32_t>(data.size());
  uint32_t bundleIndex = fileOffset >> 4;
  for (uint32_t pos = 0; pos + 21 < size; pos += 16, bundleIndex++) {
    uint8_t* bundle = &data[pos];
    int templ = (bundle[0] & 0x1F) - 16;
    if (templ < 0) continue;
    for (uint32_t slot = 0; slot < 3; slot++) {
      if ((kBranchSlots[templ] & (1u << slot)) == 0) continue;
      uint32_t start = slot * 41 + 5;
      if (bundleBits(bundle, start + 37, 4) != 5) continue;
      uint32_t target = bundleBits(bundle, start + 13, 20);
      setBundleBits(bundle, start + 13, 20, (target + bundleIndex) & 0xFFFFF);
    }
  }
}

std::vector<uint8_t> deltaEncode(const std::vector<uint8_t>& data, uint32_t channels) {
  std::vector<uint8_t> out;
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
      int64_t upper = static_cast<int64_t>(i) - width;
      if (upper >= 3) {
        int up = planes[upper];
        int upLeft = planes[upper - 3];
        int estimate = prev + up - upLeft;
        int pa = std::abs(estimate - prev), pb = std::abs(estimate - up), pc = std::abs(estimate - upLeft);
        predicted = (pa <= pb && pa <= pc) ? prev : (pb <= pc ? up : upLeft);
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
    int prevByte = 0, prevDelta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    uint32_t dif[7] = {};
    uint32_t n = 0;
    for (size_t i = channel; i < data.size(); i += channels) {
      d3 = d2;
      d2 = prevDelta - d1;
      d1 = prevDelta;
      int predicted = static_cast<int>((static_cast<uint32_t>(8 * prevByte + k1 * d1 + k2 * d2 + k3 * d3) >> 3) & 0xFF);
      int original = data[i];
      uint8_t cur = static_cast<uint8_t>(predicted - original);
      out.push_back(cur);
      prevDelta = static_cast<int8_t>(static_cast<uint8_t>(original - prevByte));
      prevByte = original;
      int d = static_cast<int8_t>(cur) * 8;
      const int candidates[7] = {d, d - d1, d + d1, d - d2, d + d2, d - d3, d + d3};
      for (int j = 0; j < 7; j++) dif[j] += static_cast<uint32_t>(std::abs(candidates[j]));
      if ((n & 31) == 0) {
        int best = 0;
        for (int j = 1; j < 7; j++)
          if (dif[j] < dif[best]) best = j;
        for (uint32_t& value : dif) value = 0;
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
  return out;
}

std::vector<uint8_t> textCaseEncode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  for (uint8_t b : data) {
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
