// The decoder tests' data path: packed bytes come from the current
// PackedChannel and output goes back to it.
#include <algorithm>
#include <cstring>

#include "lz_test_support.h"

namespace {
PackedChannel* testChannel = nullptr;
}

void setTestChannel(PackedChannel* channel) { testChannel = channel; }

int TestUnpackIO::readPacked(uint8_t* buffer, int count) {
  PackedChannel* c = testChannel;
  if (c == nullptr) return -1;
  c->readCalls++;
  if (c->failAt >= 0 && c->readPos >= size_t(c->failAt)) return -1;
  size_t n = std::min({size_t(count), c->packed.size() - c->readPos, c->maxRead});
  if (c->failAt >= 0) n = std::min(n, size_t(c->failAt) - c->readPos);
  if (n > 0) std::memcpy(buffer, c->packed.data() + c->readPos, n);
  c->readPos += n;
  return int(n);
}

void TestUnpackIO::writeUnpacked(const uint8_t* data, size_t size) {
  PackedChannel* c = testChannel;
  if (c == nullptr) return;
  c->writeCalls++;
  c->output.insert(c->output.end(), data, data + size);
}
