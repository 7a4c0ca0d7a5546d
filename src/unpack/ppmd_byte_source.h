// Where the PPMd range decoder takes its bytes from. The LZ decoder's bit
// reader provides them in the extractor; tests feed plain buffers.
#pragma once

#include "common/types.h"

class PpmByteSource {
 public:
  virtual ~PpmByteSource() {}
  // The next input byte. Past the end of the data a source returns any
  // value it likes (the caller bounds the input by its own means).
  virtual uint8_t nextByte() = 0;
};
