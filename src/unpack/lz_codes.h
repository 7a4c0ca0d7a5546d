// The fixed code tables of the 2.9 method: length slots, distance slots and
// short distances.
#pragma once

#include "common/types.h"

const int kLengthSlots = 28;
const int kDistanceSlots = 60;
const int kShortDistances = 8;

// Eight slots of 0 extra bits, then four each of 1..5; each base is the one
// before plus 2^(its extra bits).
const uint8_t kLengthBase[kLengthSlots] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                           24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t kLengthBits[kLengthSlots] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

const uint8_t kShortBase[kShortDistances] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint8_t kShortBits[kShortDistances] = {2, 2, 3, 4, 5, 6, 6, 6};

// Distance slots, filled by buildDistanceSlots: 4 slots of 0 extra bits, two
// each of 1..15, fourteen of 16 and twelve of 18; each base is the one before
// plus 2^(its extra bits), so slot 59 starts at 3,932,160 and its 18 bits
// reach the 4 MB window's last distance.
extern uint32_t distanceBase[kDistanceSlots];
extern uint8_t distanceBits[kDistanceSlots];
// Fills the two tables once per process.
void buildDistanceSlots();
