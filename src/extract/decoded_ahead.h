// Files decoded before the extraction walk reaches them, by a helper that
// the command-line tool gives the Extractor (the installer has none). The
// walk stays the only one to report, ask, create and write: where the
// helper has an item's bytes ready, the walk takes them in place of running
// its own decoder, and everything else happens as without the helper.
#pragma once

#include "archive/blocks.h"
#include "common/types.h"

// What decides an item's decoded bytes, besides the archive file: a file
// that continues no other's stream decodes the same from the same packed
// bytes with the same version to the same size.
struct DecodeKey {
  int64_t dataStart = 0;
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  uint8_t unpackVersion = 0;
};

// An item's bytes as decoded ahead, with their running CRC (from
// 0xFFFFFFFF, not complemented), summed on the decoding thread.
struct DecodedBytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint32_t crc = 0;
};

class DecodedAhead {
 public:
  // The walk reads the archive file `name` from the block at `position`:
  // the first block after the main block, or the first of a further volume.
  virtual void archiveOpened(const char* name, const WideChar* wideName, int64_t position) = 0;
  // The walk leaves that file (the end of the archive, a volume switch);
  // nothing decoded ahead of it is offered afterwards.
  virtual void archiveClosed() = 0;
  // The unpacked bytes of the item `key` of the file opened last, when they
  // were decoded ahead: true, with `bytes` valid until the next call.
  // False: the walk decodes the item itself.
  virtual bool take(const DecodeKey& key, DecodedBytes* bytes) = 0;

 protected:
  ~DecodedAhead() {}
};

// Block flags of items that are only ever decoded by the walk itself:
// encrypted data (the password may still have to be asked for), data split
// across volumes, and a file that continues the stream of the one before.
const uint16_t kFlagsDecodedInline = kFileSplitBefore | kFileSplitAfter | kFileEncrypted | kFileSolid;
