// Where the reader's parse of a file or sub-block header ends, worked out
// from the header bytes the way the reader walks them. Flag 0x0008 limits
// the header CRC to these bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Offset one past the last parsed field of `header` (type 0x74 or 0x7A).
// Bytes past the end of `header` count as zero.
size_t parsedFieldsEnd(const std::vector<uint8_t>& header, uint8_t type);
