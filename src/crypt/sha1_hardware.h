// SHA-1 compression by the processor's SHA instructions (see
// cpuHasShaInstructions). Gives exactly the state of the portable step.
#pragma once

#include "common/types.h"

// Hashes one 64-byte block into `state` and leaves the last sixteen
// schedule words, W(64) to W(79), in `lastSchedule` (the write-back variant
// of the key derivation stores them into the block).
void sha1HardwareTransform(uint32_t state[5], const uint8_t block[64], uint32_t lastSchedule[16]);
