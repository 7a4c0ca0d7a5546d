// PPMd blocks inside the LZ stream: the block start, and the escape
// protocol that carries table switches, filter records, matches and the end
// of the file.
#include "unpack/lz_decoder.h"
#include "unpack/ppm_escape_codes.h"

// The header bytes start at the byte-aligned position; the range decoder
// then keeps taking bytes from there.
bool LzDecoder::startPpmBlock() { return ppm.startBlock(input, ppmEscape); }

bool LzDecoder::decodePpmItems() {
  PpmLiteralRun run;
  run.window = window;
  run.position = unpPos;
  run.mask = kWindowMask;
  // The literals stop where the main loop would flush before its next
  // item.
  run.budget = writesBeforeFlush(flushedPos, unpPos);
  run.escape = ppmEscape;
  run.input = &input;
  int symbol = ppm.decodeLiterals(run);
  unpPos = run.position;
  if (symbol < 0) return false;
  if (symbol == ppmEscape) return decodePpmEscape();
  return true;
}

bool LzDecoder::decodePpmEscape() {
  int code = nextPpmSymbol();
  switch (code) {
    case -1:
      return false;
    case kPpmEscapeNewTables:
      return readTableSet();
    case kPpmEscapeEndOfFile:
      return false;
    case kPpmEscapeFilter:
      return readFilterFromPpm();
    case kPpmEscapeLongMatch: {
      uint32_t distance = 0;
      for (int i = 0; i < 3; i++) {
        int part = nextPpmSymbol();
        if (part < 0) return false;
        distance = (distance << 8) | uint32_t(part);
      }
      int length = nextPpmSymbol();
      if (length < 0) return false;
      copyMatch(uint32_t(length) + 32, distance + 2);
      return true;
    }
    case kPpmEscapeRunMatch: {
      int length = nextPpmSymbol();
      if (length < 0) return false;
      copyMatch(uint32_t(length) + 4, 1);
      return true;
    }
    default:
      // 1 and 6..255: the escape value itself was meant.
      window[unpPos++] = uint8_t(ppmEscape);
      return true;
  }
}
