#include "unpack/ppmd_decoder.h"

uint8_t PpmInput::nextByteAtEdge() {
  reader_->fillInput();
  if (reader_->bytePos >= kLastReadable) return 0;
  return reader_->buffer[reader_->bytePos++];
}

int PpmDecoder::orderFromCode(int orderCode) {
  int order = (orderCode & kOrderMask) + 1;
  if (order > 16) order = 16 + (order - 16) * 3;
  return order;
}

bool PpmDecoder::startBlock(PpmInput source, int& escape) {
  int flags = source.nextByte();
  int maxMB = 0;
  if (flags & kFlagReset) {
    maxMB = source.nextByte();
  } else if (!model_.hasMemory()) {
    return false;
  }
  if (flags & kFlagEscape) escape = source.nextByte();
  rangeDecoder_.start(source);
  if (flags & kFlagReset) {
    int order = orderFromCode(flags);
    if (order == 1) {
      model_.releaseMemory();
      return false;
    }
    model_.start(order, arenaSize(maxMB));
  }
  return model_.hasContext();
}
