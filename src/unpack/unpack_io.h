// The data path of one item (a file or a sub-block's data) between the
// archive, the decoders, decryption, the output and the CRC. Decoders see it
// only through readPacked and writeUnpacked.
#pragma once

#include "common/types.h"
#include "crypt/aes_decryptor.h"
#include "unpack/packed_source.h"
#include "unpack/unpacked_sink.h"

class UnpackIO {
 public:
  UnpackIO();
  virtual ~UnpackIO() {}

  // Every field back to its initial value; the decryptor afresh.
  void reset();
  // Sets either reference when given; a null argument leaves the old one.
  void setSource(PackedSource* source, UnpackedSink* outputFile);
  void setMemoryOutput(uint8_t* buffer, size_t capacity);
  // `version` is the item's unpack version when it is encrypted, else 0.
  void setDecryption(int version, const char* password, const uint8_t* salt, bool newKeyScheme);
  // Before an item's data: the counts and both CRCs from the start, then
  // its first part.
  void startItem(int64_t packedSize, bool continues);
  // Before each part of an item, in this volume or the next: `packedSize`
  // bytes to read here, continuing in the next volume when `continues`; the
  // part's packed count and CRC from the start.
  void startPart(int64_t packedSize, bool continues);
  // The verdicts on what went through: the item's unpacked data, or the
  // packed data of the part just read, against the CRC its header carries
  // (a running CRC is complemented at the end).
  bool unpackedCrcMatches(uint32_t expected) const { return ~unpackedCrc == expected; }
  bool packedCrcMatches(uint32_t expected) const { return ~packedCrc == expected; }

  // Places up to `count` packed bytes of the item in `buffer`: 0 at the end
  // of the item's data, -1 on failure. Ask for multiples of 16 and leave room
  // for the result rounded up to 16 (decryption works in whole blocks).
  // Virtual so that decoder tests can feed and collect bytes directly; a
  // call per 32 KB refill or per flush costs nothing measurable.
  virtual int readPacked(uint8_t* buffer, int count);
  // Consumes unpacked bytes; write failures end the process in the file layer.
  virtual void writeUnpacked(const uint8_t* data, size_t size);
  // The copy loop of items stored without compression.
  void copyStored(uint64_t unpackedSize);

  // Switches to the next volume when a split item's packed data runs out;
  // the multi-volume code overrides it. False: no next volume.
  virtual bool switchToNextVolume() { return false; }

  // Per-item state, set by the owner before each item.
  PackedSource* source;
  UnpackedSink* outputFile;
  int64_t packedLeft;
  uint64_t packedRead;
  uint64_t unpackedWritten;
  uint32_t unpackedCrc;
  uint32_t packedCrc;
  bool testMode;
  bool skipMode;
  bool memoryOutput;
  uint8_t* memoryBuffer;
  size_t memoryCapacity;
  bool continueToNextVolume;
  bool volumeSwitchFailed;
  bool progressEnabled;
  uint64_t progressTotal;
  int decryptVersion;
  AesDecryptor decryptor;
  const uint8_t* lastWriteData;
  size_t lastWriteSize;
};
