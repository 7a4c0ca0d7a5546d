// The decode-ahead thread's data path: one file's packed bytes read from an
// archive file of its own and decoded into memory. It reports nothing and
// calls no front-end hook or wait hook: whatever goes wrong here, the
// extraction decodes the file itself and meets it there.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/block_chain_scan.h"
#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

class DiskFile;

class MemoryDecode : public UnpackIO {
 public:
  // `archive` stays open while this decodes; the decoder and its window
  // are made here.
  explicit MemoryDecode(DiskFile& archive);

  // The largest PPMd model decoded here: the walk's decoder may hold a
  // model of its own, up to 256 MiB, so a hostile archive must not make the
  // thread double that.
  static const uint32_t kModelLimit = 64 << 20;

  // Decodes `file` (a 2.9 method file that continues no other's stream)
  // into `out` (emptied first) and sums its running CRC into `crc`; false
  // when its packed bytes could not all be read or its PPMd model is larger
  // than kModelLimit.
  bool decode(const ScannedFile& file, std::vector<uint8_t>& out, uint32_t* crc);

  int readPacked(uint8_t* buffer, int count) override;
  void writeUnpacked(const uint8_t* data, size_t size) override;

 private:
  DiskFile& archive_;
  LzDecoder decoder_;
  std::vector<uint8_t>* out_ = nullptr;
  bool readFailed_ = false;
};
