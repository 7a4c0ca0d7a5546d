// Unpacks what the compressor produced with the real decoder: the files of
// one archive in order, stored ones copied, packed ones through one
// LzDecoder kept across the files as the extractor keeps it.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "pack/compressor.h"
#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

class PackedFileIO : public UnpackIO {
 public:
  void start(const std::vector<uint8_t>* packed) {
    packed_ = packed;
    readPos_ = 0;
    output.clear();
  }
  int readPacked(uint8_t* buffer, int count) override {
    size_t n = std::min(packed_->size() - readPos_, size_t(count));
    if (n > 0) std::memcpy(buffer, packed_->data() + readPos_, n);
    readPos_ += n;
    return int(n);
  }
  void writeUnpacked(const uint8_t* data, size_t size) override { output.insert(output.end(), data, data + size); }

  std::vector<uint8_t> output;

 private:
  const std::vector<uint8_t>* packed_ = nullptr;
  size_t readPos_ = 0;
};

class UnpackRig {
 public:
  UnpackRig() : decoder_(new LzDecoder(&io_)) {}

  std::vector<uint8_t> unpack(const PackedFile& file, size_t size) {
    if (file.method == kPackMethodStored) return file.data;
    io_.start(&file.data);
    decoder_->destSize = size;
    decoder_->unpackFile(file.unpackVersion, (file.flags & kPackFileSolid) != 0);
    return io_.output;
  }

 private:
  PackedFileIO io_;
  std::unique_ptr<LzDecoder> decoder_;
};
