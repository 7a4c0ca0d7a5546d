// Stands in for the archive-side UnpackIO (as the unpack tests do): reads
// come from the current MemoryChannel, writes go back to it.
#include "memory_channel.h"

#include <cstring>

#include "unpack/unpack_io.h"

namespace {
MemoryChannel* current = nullptr;
}

void setMemoryChannel(MemoryChannel* channel) { current = channel; }

UnpackIO::UnpackIO() {}

int UnpackIO::readPacked(uint8_t* buffer, int count) {
  MemoryChannel* c = current;
  if (c == nullptr) return -1;
  size_t n = c->packedSize - c->readPos;
  if (n > size_t(count)) n = size_t(count);
  std::memcpy(buffer, c->packed + c->readPos, n);
  c->readPos += n;
  return int(n);
}

void UnpackIO::writeUnpacked(const uint8_t* data, size_t size) {
  MemoryChannel* c = current;
  if (c == nullptr) return;
  if (size > c->outputCapacity - c->outputSize) {
    c->overflow = true;
    return;
  }
  std::memcpy(c->output + c->outputSize, data, size);
  c->outputSize += size;
}
