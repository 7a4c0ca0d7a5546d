// Test helpers for PPMd blocks: a byte source over a buffer, a minimal
// interpreter of the escape protocol of the packed stream (literal escape,
// end of data, new block header, matches), and the matching writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/ppmd_encoder.h"
#include "unpack/ppmd_decoder.h"

// Serves a buffer; past its end it serves zeros and counts them.
class BufferByteSource : public PpmByteSource {
 public:
  explicit BufferByteSource(const std::vector<uint8_t>& data) : data_(data) {}
  uint8_t nextByte() override {
    if (position_ < data_.size()) return data_[position_++];
    overrun_++;
    return 0;
  }
  size_t position() const { return position_; }
  size_t overrun() const { return overrun_; }

 private:
  const std::vector<uint8_t>& data_;
  size_t position_ = 0;
  size_t overrun_ = 0;
};

inline bool readWholeFile(const std::string& path, std::vector<uint8_t>* data) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  data->clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) data->insert(data->end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

enum PpmStreamEnd {
  kStreamEnded,      // escape followed by 2
  kStreamBadHeader,  // a block start failed
  kStreamDamaged,    // a symbol decoded as -1
  kStreamUnsupported,
  kStreamTooLong,    // more output than allowed
};

// Decodes PPMd blocks the way the LZ decoder treats them, starting with a
// block header. The escape value starts at 2.
inline PpmStreamEnd decodePpmStream(PpmDecoder& decoder, PpmByteSource& source, std::vector<uint8_t>* out,
                                    size_t maxOutput) {
  int escape = 2;
  if (!decoder.startBlock(source, escape)) return kStreamBadHeader;
  auto copy = [&](size_t distance, size_t length) {
    for (size_t i = 0; i < length; i++) {
      // Before the start of the output the window holds zeros.
      out->push_back(distance <= out->size() ? (*out)[out->size() - distance] : 0);
    }
  };
  for (;;) {
    if (out->size() > maxOutput) return kStreamTooLong;
    int c = decoder.decodePpmSymbol();
    if (c < 0) return kStreamDamaged;
    if (c != escape) {
      out->push_back(static_cast<uint8_t>(c));
      continue;
    }
    int e = decoder.decodePpmSymbol();
    if (e < 0) return kStreamDamaged;
    if (e == 0) {
      if (!decoder.startBlock(source, escape)) return kStreamBadHeader;
    } else if (e == 2) {
      return kStreamEnded;
    } else if (e == 3) {
      return kStreamUnsupported;
    } else if (e == 4) {
      size_t distance = 0;
      for (int i = 0; i < 3; i++) {
        int d = decoder.decodePpmSymbol();
        if (d < 0) return kStreamDamaged;
        distance = distance << 8 | static_cast<size_t>(d);
      }
      int length = decoder.decodePpmSymbol();
      if (length < 0) return kStreamDamaged;
      copy(distance + 2, static_cast<size_t>(length) + 32);
    } else if (e == 5) {
      int length = decoder.decodePpmSymbol();
      if (length < 0) return kStreamDamaged;
      copy(1, static_cast<size_t>(length) + 4);
    } else {
      out->push_back(static_cast<uint8_t>(escape));
    }
  }
}

inline PpmStreamEnd decodePpmStream(const std::vector<uint8_t>& packed, std::vector<uint8_t>* out,
                                    size_t maxOutput) {
  PpmDecoder decoder;
  BufferByteSource source(packed);
  return decodePpmStream(decoder, source, out, maxOutput);
}

// The writer's side of the same protocol, literals only.
class PpmStreamWriter {
 public:
  explicit PpmStreamWriter(std::vector<uint8_t>* out) : encoder(out) {}

  // A block with a fresh model; `newEscape` -1 keeps the escape value.
  bool startBlock(int order, int maxMB, int newEscape = -1) {
    if (!encoder.startBlock(order, maxMB, newEscape)) return false;
    if (newEscape >= 0) escape = newEscape;
    return true;
  }
  // Ends the current block and starts one that continues the model.
  void nextBlock(int newEscape = -1) {
    endBlock(0);
    encoder.continueBlock(newEscape);
    if (newEscape >= 0) escape = newEscape;
  }
  // Ends the current block and starts one with a fresh model.
  bool nextFreshBlock(int order, int maxMB, int newEscape = -1) {
    endBlock(0);
    return startBlock(order, maxMB, newEscape);
  }
  void literal(uint8_t byte) {
    encoder.encodeSymbol(byte);
    if (byte == escape) encoder.encodeSymbol(1);
  }
  void literals(const std::vector<uint8_t>& data) {
    for (uint8_t byte : data) literal(byte);
  }
  void end() { endBlock(2); }

  PpmEncoder encoder;
  int escape = 2;

 private:
  void endBlock(int code) {
    encoder.encodeSymbol(escape);
    encoder.encodeSymbol(code);
    encoder.finishBlock();
  }
};

inline std::vector<uint8_t> encodePpmStream(const std::vector<uint8_t>& data, int order, int maxMB,
                                            int escape = -1) {
  std::vector<uint8_t> packed;
  PpmStreamWriter writer(&packed);
  if (!writer.startBlock(order, maxMB, escape)) return {};
  writer.literals(data);
  writer.end();
  return packed;
}
