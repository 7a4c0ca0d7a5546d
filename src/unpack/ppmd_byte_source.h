// A source of bytes for the PPMd range decoder other than the LZ decoder's
// input buffer (which the range decoder reads directly): tests and tools
// feed plain buffers through it.
#pragma once

#include "common/types.h"

class PpmByteSource {
 public:
  virtual ~PpmByteSource() {}
  // The next input byte. Past the end of the data a source returns any
  // value it likes (the caller bounds the input by its own means).
  virtual uint8_t nextByte() = 0;
};
