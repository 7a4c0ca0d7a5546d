/*
 * Reads a PPMd block header (flags, then an optional memory byte and escape byte), starts the
 * range decoder, and on a reset checks the arena limit and order before restarting the model.
 */
#include "unpack/ppmd_decoder.h"

int32_t PpmInput::refill(BitReader* reader, int32_t position) {
  reader->bytePos = position;
  reader->fillInput();
  return reader->bytePos;
}

uint8_t PpmInput::nextByteAtEdge() {
  int32_t position = refill(reader_, reader_->bytePos);
  if (position >= kLastReadable) return 0;
  reader_->bytePos = position + 1;
  return reader_->buffer[position];
}

int PpmDecoder::orderFromCode(int orderCode) {
  int order = (orderCode & kOrderMask) + 1;
  // Codes up to 15 give orders 1..16; past that each step adds 3. For example, code 20 gives 21,
  // then 16 + 5 * 3 = 31.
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
    if (arenaSize(maxMB) > arenaLimit) {
      arenaRefused = true;
      return false;
    }
    int order = orderFromCode(flags);
    if (order == 1) {
      model_.releaseMemory();
      return false;
    }
    model_.start(order, arenaSize(maxMB));
  }
  return model_.hasContext();
}
