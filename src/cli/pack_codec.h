// How `vok a` packs one file's data: the seam between the command and the
// compression engine. It keeps the state a solid stream carries from file
// to file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cli/pack_options.h"

class LzCompressor;

class PackCodec {
 public:
  explicit PackCodec(const PackOptions& options);
  ~PackCodec();

  // Packs `data`. `solid` continues the stream of the files packed before
  // (the decoder keeps its state from the previous file).
  std::vector<uint8_t> pack(const std::vector<uint8_t>& data, bool solid);
  // The method byte of the file header for packed data.
  uint8_t method() const;

 private:
  int level_;
  std::unique_ptr<LzCompressor> lz_;
};
