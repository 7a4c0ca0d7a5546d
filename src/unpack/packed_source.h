// Where the data path reads an item's packed bytes from. The archive layer
// implements it over its files and blocks, so the data path knows neither.
#pragma once

#include "common/types.h"

class PackedSource {
 public:
  // False once the source is closed (a volume that could not be opened
  // again): reads then fail at once.
  virtual bool sourceOpen() = 0;
  // Up to `count` bytes at the current position: the bytes read, 0 at the
  // end, -1 when the read failed.
  virtual int readPackedBytes(uint8_t* buffer, int count) = 0;
  // The item goes on in the next volume: the bytes of this part are summed
  // into the packed CRC that the volume switch checks.
  virtual bool itemContinues() = 0;
  // For the progress report: where the item's block starts in the archive,
  // and the item's whole unpacked size.
  virtual int64_t itemStart() = 0;
  virtual uint64_t itemUnpackedSize() = 0;

 protected:
  ~PackedSource() {}
};
