#include "cli/memory_decode.h"

#include "archive/disk_file.h"
#include "crypt/crc32.h"

MemoryDecode::MemoryDecode(DiskFile& archive) : archive_(archive), decoder_(this) {}

bool MemoryDecode::decode(const ScannedFile& file, std::vector<uint8_t>& out, uint32_t* crc) {
  out.clear();
  out.reserve(static_cast<size_t>(file.unpackedSize));
  out_ = &out;
  readFailed_ = !archive_.seek(file.dataStart, os::kSeekBegin);
  startItem(static_cast<int64_t>(file.packedSize), false);
  if (!readFailed_) {
    decoder_.destSize = file.unpackedSize;
    decoder_.limitModelMemory(kModelLimit);
    decoder_.unpackFile(file.unpackVersion, false);
    // A file whose PPMd model would not fit is the walk's to decode.
    if (decoder_.modelRefused()) readFailed_ = true;
  }
  out_ = nullptr;
  *crc = unpackedCrc;
  return !readFailed_;
}

int MemoryDecode::readPacked(uint8_t* buffer, int count) {
  if (readFailed_) return -1;
  const int amount = packedLeft < count ? static_cast<int>(packedLeft) : count;
  if (amount <= 0) return 0;
  const int got = archive_.read(buffer, amount);
  // The data lies wholly in the file: less than asked for means it changed
  // or could not be read.
  if (got != amount) {
    readFailed_ = true;
    return -1;
  }
  packedLeft -= got;
  packedRead += static_cast<uint64_t>(got);
  return got;
}

void MemoryDecode::writeUnpacked(const uint8_t* data, size_t size) {
  out_->insert(out_->end(), data, data + size);
  unpackedWritten += size;
  unpackedCrc = crc32Update(unpackedCrc, data, size);
}
