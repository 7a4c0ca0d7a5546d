#include "pack/header_layout.h"

#include "archive/blocks.h"
#include "pack/le_bytes.h"

size_t parsedFieldsEnd(const std::vector<uint8_t>& header, uint8_t type) {
  const uint16_t flags = wordOrZero(header, 3);
  const uint16_t size = wordOrZero(header, 5);
  const uint16_t nameLength = wordOrZero(header, 26);
  const size_t saltLength = (flags & kFileSalt) ? 8 : 0;

  size_t position = (flags & kFileLargeSizes) ? 40 : 32;
  // Only the first kMaxNameField bytes of a longer name field are consumed.
  position += nameLength < kMaxNameField ? nameLength : kMaxNameField;
  if (type == kBlockSub) {
    // The extra data count ignores the 64-bit sizes and the extended time.
    long extra = static_cast<long>(size) - nameLength - 32 - static_cast<long>(saltLength);
    if (extra > 0) position += static_cast<size_t>(extra);
  }
  position += saltLength;
  if (flags & kFileExtendedTime) {
    uint16_t timeFlags = wordOrZero(header, position);
    position += 2;
    for (int group = 0; group < 4; group++) {
      int bits = (timeFlags >> (12 - 4 * group)) & 0xF;
      if (!(bits & 8)) continue;
      if (group > 0) position += 4;  // its own DOS time
      position += bits & 3;
    }
  }
  return position;
}
