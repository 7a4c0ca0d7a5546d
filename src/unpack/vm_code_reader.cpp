/*
 * Decodes the variable-length numbers of filter bytecode: the top two of the next 16 bits choose a
 * 4-, 8-, 16- or 32-bit value, read through the zero-padding helpers.
 */
#include "unpack/vm_code_reader.h"

uint32_t readNumber(BitReader* reader) {
  uint32_t bits = peekCode16(reader);
  switch (bits & 0xC000) {
    case 0:
      reader->skip(6);
      // For example, a peek of 0x0C00 gives 3 and consumes 6 bits: 2 for the selector and 4 for
      // the value.
      return (bits >> 10) & 0x0F;
    case 0x4000:
      if ((bits & 0x3C00) == 0) {
        // Four zero bits announce a negative number -256..-1.
        reader->skip(14);
        return 0xFFFFFF00 | ((bits >> 2) & 0xFF);
      }
      reader->skip(10);
      return (bits >> 6) & 0xFF;
    case 0x8000:
      reader->skip(2);
      return readCodeBits(reader, 16);
    default: {
      reader->skip(2);
      uint32_t high = readCodeBits(reader, 16);
      return (high << 16) | readCodeBits(reader, 16);
    }
  }
}
