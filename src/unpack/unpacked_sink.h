// Where the data path writes an item's unpacked bytes when they go to a
// file: the archive layer's files implement it.
#pragma once

#include "common/types.h"

class UnpackedSink {
 public:
  // Write failures end the process in the file layer.
  virtual void writeUnpackedBytes(const uint8_t* data, size_t size) = 0;

 protected:
  ~UnpackedSink() {}
};
