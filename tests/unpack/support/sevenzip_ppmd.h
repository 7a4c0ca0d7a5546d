// Test-only access to the PPMd streams of 7z archives, whose PPMd method
// runs the same variant H model with another range coder: that coder in
// both directions, and just enough of the container to find a single
// file's packed stream and to put another stream in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypt/crc32.h"
#include "unpack/ppmd_model.h"

// The 7z decoder: 32-bit code and range, normalised to at least 2^24.
class SevenZipRangeDecoder : public PpmDecodeCoder {
 public:
  explicit SevenZipRangeDecoder(const std::vector<uint8_t>& data) : data_(data) {
    next();  // always 0
    for (int i = 0; i < 4; i++) code_ = code_ << 8 | next();
  }
  uint32_t getCount(uint32_t total) override {
    range_ /= total;
    return code_ / range_;
  }
  void removeInterval(uint32_t low, uint32_t high) override {
    code_ -= low * range_;
    range_ *= high - low;
    normalise();
  }
  bool decodeBinary(uint32_t probability) override {
    uint32_t bound = (range_ >> 14) * probability;
    bool symbol = code_ < bound;
    if (symbol) {
      range_ = bound;
    } else {
      code_ -= bound;
      range_ -= bound;
    }
    normalise();
    return symbol;
  }
  size_t position() const { return position_; }

 private:
  uint8_t next() { return position_ < data_.size() ? data_[position_++] : (position_++, 0); }
  void normalise() {
    while (range_ < (1u << 24)) {
      code_ = code_ << 8 | next();
      range_ <<= 8;
    }
  }
  const std::vector<uint8_t>& data_;
  size_t position_ = 0;
  uint32_t code_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
};

// The 7z encoder: 64-bit low with a cached byte and a run of 0xFF bytes
// that a carry may still change.
class SevenZipRangeEncoder : public PpmEncodeCoder {
 public:
  explicit SevenZipRangeEncoder(std::vector<uint8_t>* out) : out_(out) {}
  void encodeInterval(uint32_t low, uint32_t size, uint32_t total) override {
    range_ /= total;
    low_ += static_cast<uint64_t>(low) * range_;
    range_ *= size;
    normalise();
  }
  void encodeBinary(uint32_t probability, bool escape) override {
    uint32_t bound = (range_ >> 14) * probability;
    if (escape) {
      low_ += bound;
      range_ -= bound;
    } else {
      range_ = bound;
    }
    normalise();
  }
  void flush() {
    for (int i = 0; i < 5; i++) shiftLow();
  }

 private:
  void normalise() {
    while (range_ < (1u << 24)) {
      range_ <<= 8;
      shiftLow();
    }
  }
  void shiftLow() {
    if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      uint8_t carry = static_cast<uint8_t>(low_ >> 32);
      uint8_t byte = cache_;
      do {
        out_->push_back(static_cast<uint8_t>(byte + carry));
        byte = 0xFF;
      } while (--cacheSize_ != 0);
      cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    cacheSize_++;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }
  std::vector<uint8_t>* out_;
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
  uint8_t cache_ = 0;
  uint64_t cacheSize_ = 1;
};

// A 7z archive of one file packed with PPMd, headers uncompressed.
struct SevenZipPpmArchive {
  std::vector<uint8_t> bytes;
  size_t orderAt = 0;  // position of the coder properties (order, then arena size)

  std::vector<uint8_t> stream() const { return {bytes.begin() + 32, bytes.begin() + 32 + packedSize()}; }
  size_t packedSize() const { return static_cast<size_t>(readLe(12, 8)); }
  int order() const { return bytes[orderAt]; }
  uint32_t arenaSize() const { return static_cast<uint32_t>(readLe(orderAt + 1, 4)); }

  // Finds the coder properties; false when this is not such an archive.
  bool parse() {
    if (bytes.size() < 32 || bytes[0] != '7' || bytes[1] != 'z') return false;
    size_t headerStart = 32 + packedSize();
    const uint8_t coder[] = {0x23, 0x03, 0x04, 0x01, 0x05};  // PPMd with 5 bytes of properties
    for (size_t i = headerStart; i + sizeof(coder) + 5 <= bytes.size(); i++) {
      if (std::equal(coder, coder + sizeof(coder), bytes.begin() + i)) {
        orderAt = i + sizeof(coder);
        return true;
      }
    }
    return false;
  }

  // Puts `stream`, made with `order`, in place of the packed stream; the
  // pack size, the order, the header CRC and the start header follow.
  bool replaceStream(const std::vector<uint8_t>& stream, int order) {
    size_t headerStart = 32 + packedSize();
    std::vector<uint8_t> header(bytes.begin() + headerStart, bytes.end());
    // Header, main streams, pack info, pack position 0, one stream, sizes.
    const uint8_t packInfo[] = {0x01, 0x04, 0x06, 0x00, 0x01, 0x09};
    if (header.size() < 8 || !std::equal(packInfo, packInfo + sizeof(packInfo), header.begin())) return false;
    size_t numberLength = 0;
    if (readNumber(header, sizeof(packInfo), &numberLength) != packedSize()) return false;
    size_t orderInHeader = orderAt - headerStart;
    std::vector<uint8_t> size = encodeNumber(stream.size());
    header[orderInHeader] = static_cast<uint8_t>(order);
    header.erase(header.begin() + sizeof(packInfo), header.begin() + sizeof(packInfo) + numberLength);
    header.insert(header.begin() + sizeof(packInfo), size.begin(), size.end());

    std::vector<uint8_t> result(bytes.begin(), bytes.begin() + 32);
    result.insert(result.end(), stream.begin(), stream.end());
    result.insert(result.end(), header.begin(), header.end());
    writeLe(&result, 12, stream.size(), 8);
    writeLe(&result, 20, header.size(), 8);
    writeLe(&result, 28, crc32Of(header.data(), header.size()), 4);
    writeLe(&result, 8, crc32Of(result.data() + 12, 20), 4);
    bytes = result;
    return parse();
  }

 private:
  uint64_t readLe(size_t at, int length) const {
    uint64_t value = 0;
    for (int i = length - 1; i >= 0; i--) value = value << 8 | bytes[at + i];
    return value;
  }
  static void writeLe(std::vector<uint8_t>* out, size_t at, uint64_t value, int length) {
    for (int i = 0; i < length; i++) (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // The container's numbers: the count of leading 1 bits of the first byte
  // says how many little-endian bytes follow; its other bits are the top.
  static uint64_t readNumber(const std::vector<uint8_t>& data, size_t at, size_t* length) {
    uint8_t first = data[at];
    uint64_t value = 0;
    int mask = 0x80;
    int i = 0;
    for (; i < 8 && (first & mask); i++, mask >>= 1) value |= static_cast<uint64_t>(data[at + 1 + i]) << (8 * i);
    if (i < 8) value |= static_cast<uint64_t>(first & (mask - 1)) << (8 * i);
    *length = 1 + i;
    return value;
  }
  static std::vector<uint8_t> encodeNumber(uint64_t value) {
    for (int extra = 0; extra < 8; extra++) {
      if (value < (uint64_t(1) << (7 * (extra + 1)))) {
        std::vector<uint8_t> out;
        uint8_t first = static_cast<uint8_t>(0xFF00 >> extra);
        out.push_back(static_cast<uint8_t>(first | (value >> (8 * extra))));
        for (int i = 0; i < extra; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return out;
      }
    }
    std::vector<uint8_t> out(1, 0xFF);
    for (int i = 0; i < 8; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
  }
};
