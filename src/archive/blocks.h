// The records of the archive format: the common block head and the main,
// file (also used for named sub-blocks) and end blocks.
#pragma once

#include "archive/marker.h"
#include "archive/time_record.h"
#include "common/dyn_array.h"
#include "common/types.h"

enum BlockType {
  kBlockMain = 0x73,
  kBlockFile = 0x74,
  kBlockComment = 0x75,
  kBlockAuthenticity = 0x76,
  kBlockOldSubBlock = 0x77,
  kBlockAuthenticity2 = 0x79,
  kBlockSub = 0x7A,
  kBlockEnd = 0x7B,
};

// Flag 0x8000 of other block types: a 32-bit data-area size follows the head.
const uint16_t kFlagLongBlock = 0x8000;

enum MainFlags {
  kMainInHeaderComment = 0x0002,
  kMainSolid = 0x0008,
  kMainNewNumbering = 0x0010,
  kMainEncryptedHeaders = 0x0080,
  kMainEncryptionVersion = 0x0200,
};

enum FileFlags {
  kFileSplitBefore = 0x0001,
  kFileSplitAfter = 0x0002,
  kFileEncrypted = 0x0004,
  kFileParsedCrc = 0x0008,
  kFileSolid = 0x0010,
  kFileDirectoryMask = 0x00E0,
  kFileLargeSizes = 0x0100,
  kFileUnicodeName = 0x0200,
  kFileSalt = 0x0400,
  kFileVersion = 0x0800,
  kFileExtendedTime = 0x1000,
};

enum EndFlags {
  kEndNextVolume = 0x0001,
  kEndDataCrc = 0x0002,
  kEndForgiveZeroTail = 0x0004,
  kEndVolumeNumber = 0x0008,
};

// Sub-block flag (the `attributes` field of a sub-block): the comment text is
// UTF-16LE.
const uint32_t kSubBlockUtf16 = 0x01;

enum StoredMethod { kMethodStored = 0x30, kMethodBest = 0x35 };

const int kMaxNameField = 4095;  // bytes of a name field looked at
const int kBlockHeadSize = 7;

struct BlockHeader {
  uint16_t crc = 0;
  uint8_t type = 0;
  uint16_t flags = 0;
  uint16_t size = 0;
};

struct MainBlock : BlockHeader {
  uint16_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint8_t encryptionVersion = 0;

  MainBlock() { reset(); }
  void reset() {
    crc = 0;
    type = kBlockMain;
    flags = 0;
    size = 13;
    reserved1 = 0;
    reserved2 = 0;
    encryptionVersion = 0;
  }
};

// A file block, or a named sub-block (then `fileName` is its type name and
// `attributes` its sub-block flags).
struct FileBlock : BlockHeader {
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint8_t hostSystem = 0;
  uint32_t dataCrc = 0;
  uint32_t dosTime = 0;
  uint8_t unpackVersion = 0;
  uint8_t method = 0;
  uint16_t nameLength = 0;
  uint32_t attributes = 0;
  uint32_t packedSizeHigh = 0;
  uint32_t unpackedSizeHigh = 0;
  uint64_t fullPackedSize = 0;
  uint64_t fullUnpackedSize = 0;
  char fileName[kPathCapacity] = {};
  WideChar fileNameW[kPathCapacity] = {};
  DynArray<uint8_t> extraData;  // sub-blocks only
  uint8_t salt[8] = {};
  TimeRecord modified, created, accessed, archived;

  bool isDirectory() const { return (flags & kFileDirectoryMask) == kFileDirectoryMask; }
};

struct EndBlock : BlockHeader {
  uint32_t dataCrc = 0;       // read, not used
  uint16_t volumeNumber = 0;  // read, not used
};
