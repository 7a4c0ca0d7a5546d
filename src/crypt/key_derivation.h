// The archive key derivation: 262,144 rounds of SHA-1 over the password (as
// UTF-16, least significant byte first) and the salt. Shared by the reader
// and the archive writer.
#pragma once

#include "common/types.h"

const int kSaltSize = 8;

// `password` is ANSI code page text, zero-terminated, of which at most 127
// bytes are used; `salt` is 8 bytes or null. `preserveInput` selects the
// SHA-1 variant of the archive version: false lets the hash write back
// into the password buffer it is handed round after round.
void deriveKeyAndIv(const char* password, const uint8_t* salt, bool preserveInput, uint8_t key[16],
                    uint8_t iv[16]);
