// A filter record as the LZ and PPMd streams carry it: a flags byte whose
// low three bits code the record's length, the length bytes that code may
// call for, then the record. The flags also say which fields the record
// holds; the decoder reads them and the packer writes them by these names.
#pragma once

#include "common/types.h"

const uint8_t kRecordNumberGiven = 0x80;     // a filter number (0 resets all filters)
const uint8_t kRecordStartPlus258 = 0x40;    // the block start is stored minus kRecordStartBias
const uint8_t kRecordLengthGiven = 0x20;     // else the filter's last block length again
const uint8_t kRecordRegistersGiven = 0x10;  // a 7-bit mask of R0..R6, then their values
const uint8_t kRecordUserData = 0x08;        // data for the global area
const uint32_t kRecordStartBias = 258;

// The length code: 0..5 are records of 1..6 bytes; 6 is followed by one
// byte, the length minus 7; 7 by two, the length (high byte first).
const uint8_t kRecordLengthCodeMask = 7;
const uint32_t kRecordLengthInByte = 6;
const uint32_t kRecordLengthInWord = 7;
const uint32_t kRecordByteLengthBase = 7;
