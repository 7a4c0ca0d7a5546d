// The packed data of one item of an open archive as the data path reads it:
// a file block's data or a sub-block's. The item's own header tells whether
// the part goes on in the next volume; the reader stands at the data.
#pragma once

#include "archive/blocks.h"
#include "common/types.h"
#include "unpack/packed_source.h"

class ArchiveReader;

class ItemData : public PackedSource {
 public:
  ItemData(ArchiveReader& reader, const FileBlock& header) : reader_(reader), header_(header) {}

  bool sourceOpen() override;
  int readPackedBytes(uint8_t* buffer, int count) override;
  bool itemContinues() override { return (header_.flags & kFileSplitAfter) != 0; }
  int64_t itemStart() override;
  uint64_t itemUnpackedSize() override { return header_.fullUnpackedSize; }

 private:
  ArchiveReader& reader_;
  const FileBlock& header_;
};
