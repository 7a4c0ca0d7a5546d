#include "unpack/lz_decoder.h"

#include "common/error_state.h"
#include "common/memory.h"
#include "common/resource_limits.h"

LzDecoder::LzDecoder(UnpackIO* io)
    : destSize(0),
      io_(io),
      haveTables(false),
      blockKind(kBlockKindLz),
      prevLowDist(0),
      lowDistRepeat(0),
      window(nullptr),
      unpPos(0),
      flushedPos(0),
      written(0),
      ppmEscape(2),
      filterRecord(nullptr) {
  input.source = io;
  if (!input.createBuffer()) outOfMemory();
  // Tables that decode something harmless (symbol 0 from 15 bits), so that a
  // solid file that claims tables which were never built stays in bounds.
  fillMemory(oldLengths, 0, sizeof(oldLengths));
  buildTable(mainTable, oldLengths, kMainSymbols, kQuickFull);
  buildTable(distTable, oldLengths, kDistSymbols);
  buildTable(lowDistTable, oldLengths, kLowDistSymbols);
  buildTable(repLenTable, oldLengths, kRepLenSymbols);
  buildTable(lengthTable, oldLengths, kLengthCodeSymbols);
  // Damaged data may copy from places never written; they read as zeros
  // rather than as whatever the heap held. Fresh pages are zero already,
  // and a small file touches only the few it writes.
  window = static_cast<uint8_t*>(allocateZeroed(kWindowSize));
  if (window == nullptr) outOfMemory();
  startFile(false);
}

LzDecoder::~LzDecoder() {
  resetFilters();
  release(filterRecord);
  releaseZeroed(window, kWindowSize);
}

void LzDecoder::startFile(bool solid) {
  if (!solid) {
    haveTables = false;
    for (int i = 0; i < 4; i++) recentDist[i] = 0;
    repeatDist = 0;
    repeatLength = 0;
    fillMemory(oldLengths, 0, sizeof(oldLengths));
    unpPos = 0;
    flushedPos = 0;
    ppmEscape = 2;
    resetFilters();
  }
  input.bytePos = 0;
  input.bitPos = 0;
  input.readTop = 0;
  input.readBorder = 0;
  written = 0;
  const uint64_t perByteLimit = (~uint64_t(0) - kFilterWorkBase) / kFilterWorkPerByte;
  vm.setWorkAllowance(destSize < perByteLimit ? kFilterWorkBase + kFilterWorkPerByte * destSize : ~uint64_t(0));
}

void LzDecoder::unpackFile(int version, bool solid) {
  if (version != 29 && version != 36) return;
  startFile(solid);
  if (!fillInput()) return;
  if ((!solid || !haveTables) && !readTableSet()) return;

  for (;;) {
    unpPos &= kWindowMask;
    if (input.bytePos > input.readBorder && !fillInput()) break;
    if (flushedPos != unpPos && ((flushedPos - unpPos) & kWindowMask) < kFlushMargin) {
      flush();
      if (written > destSize || vm.workSpent()) return;
    }
    bool more = blockKind == kBlockKindPpm ? decodePpmItems() : decodeLzItems();
    if (!more) break;
  }
  flush();
}
