#include "extract/char_walk.h"

#include "os/os.h"

namespace {

// -1 until the code page was asked; the answer never changes while the
// process runs.
int multiByteCodePage = -1;

}  // namespace

const char* nextNameChar(const char* text) {
  if (multiByteCodePage < 0) multiByteCodePage = os::ansiIsMultiByte() ? 1 : 0;
  if (multiByteCodePage != 0 && os::isAnsiLeadByte(static_cast<uint8_t>(*text)) && text[1] != 0) return text + 2;
  return text + 1;
}
