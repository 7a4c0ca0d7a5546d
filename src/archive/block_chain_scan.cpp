#include "archive/block_chain_scan.h"

#include "archive/disk_file.h"
#include "archive/file_block_fields.h"
#include "archive/header_buffer.h"

BlockChainScan::BlockChainScan(DiskFile& file, int64_t position)
    : file_(file), position_(position), length_(file.length()) {}

bool BlockChainScan::nextFile(ScannedFile* found) {
  for (;;) {
    if (position_ < 0 || position_ >= length_ || !file_.seek(position_, os::kSeekBegin)) return false;
    HeaderBuffer header(file_, nullptr);
    header.fill(kBlockHeadSize);
    header.getWord();  // the header CRC: the extraction's reader checks it
    const uint8_t type = header.getByte();
    const uint16_t flags = header.getWord();
    const uint16_t size = header.getWord();
    if (header.overrun() || size < kBlockHeadSize || type == kBlockEnd) return false;
    // Positions stay below 2^63, so adding a header size and a 32-bit
    // data size cannot wrap; a 64-bit packed size is checked first.
    uint64_t next = static_cast<uint64_t>(position_) + size;
    const bool fileLike = type == kBlockFile || type == kBlockSub;
    if (fileLike) {
      header.fill(size - kBlockHeadSize);
      block_.flags = flags;
      readFileBlockFields(header, block_);
      if (header.overrun() || block_.fullPackedSize > static_cast<uint64_t>(INT64_MAX) - next) return false;
      next += block_.fullPackedSize;
    } else if (flags & kFlagLongBlock) {
      header.fill(4);
      next += header.getDword();
      if (header.overrun()) return false;
    }
    // A chain that does not move forward, or leaves the signed range, ends.
    if (next <= static_cast<uint64_t>(position_) || next > static_cast<uint64_t>(INT64_MAX)) return false;
    const int64_t blockStart = position_;
    position_ = static_cast<int64_t>(next);
    if (type != kBlockFile) continue;
    found->dataStart = blockStart + size;
    found->packedSize = block_.fullPackedSize;
    found->unpackedSize = block_.fullUnpackedSize;
    found->flags = flags;
    found->unpackVersion = block_.unpackVersion;
    found->method = block_.method;
    return true;
  }
}
