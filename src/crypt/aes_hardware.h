// AES decryption with the processor's AES instructions; only called when
// cpuHasAesInstructions() says they are there.
#pragma once

#include "common/types.h"

// CBC-decrypts `blocks` blocks in place with round keys prepared for the
// equivalent inverse cipher, and leaves the last ciphertext block in `chain`.
void aesHardwareDecryptCbc(const uint8_t roundKeys[11][16], uint8_t chain[16], uint8_t* buffer, int blocks);
