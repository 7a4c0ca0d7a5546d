// The one decoder of a run: a solid archive's window, tables and model
// carry over from file to file. Files that continue no other's stream may
// come decoded ahead instead (extract/decoded_ahead.h).
#include "archive/archive_reader.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/memory.h"
#include "extract/decoded_ahead.h"
#include "extract/extractor.h"
#include "unpack/lz_decoder.h"

void Extractor::createDecoder() {
  void* storage = allocate(sizeof(LzDecoder));
  if (storage == nullptr) outOfMemory();
  decoder = new (storage) LzDecoder(this);
}

void Extractor::destroyDecoder() {
  if (decoder == nullptr) return;
  decoder->~LzDecoder();
  release(decoder);
  decoder = nullptr;
}

void Extractor::decodeFile(int version, bool solid, uint64_t size) {
  decoder->destSize = size;
  decoder->unpackFile(version, solid);
}

void Extractor::startDecodingAhead(ArchiveReader& reader, int64_t position) {
  // A solid archive is one stream, and encrypted headers need the password
  // for every block: both are walked and decoded here alone.
  if (decodedAhead == nullptr || reader.solid || reader.encryptedHeaders || !reader.isOpen()) return;
  decodedAhead->archiveOpened(reader.name(), reader.wideName()[0] != 0 ? reader.wideName() : nullptr, position);
}

void Extractor::stopDecodingAhead() {
  if (decodedAhead != nullptr) decodedAhead->archiveClosed();
}

bool Extractor::writeDecodedAhead(ArchiveReader& reader) {
  const FileBlock& block = reader.fileBlock;
  if (decodedAhead == nullptr || (block.flags & kFlagsDecodedInline) != 0) return false;
  DecodeKey key;
  key.dataStart = reader.nextBlockStart - static_cast<int64_t>(block.fullPackedSize);
  key.packedSize = block.fullPackedSize;
  key.unpackedSize = block.fullUnpackedSize;
  key.unpackVersion = block.unpackVersion;
  DecodedBytes bytes;
  if (!decodedAhead->take(key, &bytes)) return false;
  // The data path as the decoder would have left it: every packed byte
  // read, the unpacked bytes written and counted in one piece, and their
  // CRC, which the decoding thread has summed already.
  packedLeft = 0;
  packedRead = block.fullPackedSize;
  if (progressEnabled) {
    if (FrontEnd* ui = frontEnd())
      ui->progress(progressTotal, static_cast<uint64_t>(reader.blockStart) + packedRead, block.fullUnpackedSize, 0);
  }
  const bool summing = !skipMode;
  skipMode = true;
  writeUnpacked(bytes.data, bytes.size);
  skipMode = !summing;
  if (summing) unpackedCrc = bytes.crc;
  return true;
}
