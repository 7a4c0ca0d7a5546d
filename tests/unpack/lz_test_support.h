// Running the LZ decoder in tests: packed files in memory, output collected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

// Where the test UnpackIO takes its packed bytes from and puts its output.
struct PackedChannel {
  std::vector<uint8_t> packed;
  size_t readPos = 0;
  // At most this many bytes per readPacked call (short reads).
  size_t maxRead = SIZE_MAX;
  // readPacked returns -1 once this many bytes were handed out (-1: never).
  long failAt = -1;
  std::vector<uint8_t> output;
  int writeCalls = 0;
  int readCalls = 0;
};

// The channel that TestUnpackIO reads and writes.
void setTestChannel(PackedChannel* channel);

// The data path of the decoder tests: packed bytes from the current
// channel, output back into it.
class TestUnpackIO : public UnpackIO {
 public:
  int readPacked(uint8_t* buffer, int count) override;
  void writeUnpacked(const uint8_t* data, size_t size) override;
};

// One file of a stream for decodeStream.
struct PackedFile {
  std::vector<uint8_t> packed;
  uint64_t destSize;
  bool solid;
  int version = 29;
};

// A decoder with its UnpackIO, kept across the files of a stream.
class DecoderRig {
 public:
  DecoderRig() : decoder(new LzDecoder(&io)) {}
  ~DecoderRig() { setTestChannel(nullptr); }
  // Decodes one file and returns its output.
  std::vector<uint8_t> decode(const PackedFile& file, PackedChannel* channel = nullptr);

  TestUnpackIO io;
  std::unique_ptr<LzDecoder> decoder;
};

std::vector<std::vector<uint8_t>> decodeStream(const std::vector<PackedFile>& files);

// Deterministic test data: text-like with repeats, or noise.
std::vector<uint8_t> textLikeData(size_t size, uint32_t seed);
std::vector<uint8_t> noiseData(size_t size, uint32_t seed);
