// SHA-1 for the password key derivation. The digest is handed out as the
// five state words, not as bytes: the key derivation takes its bytes from
// the words in its own order.
#pragma once

#include "common/types.h"

struct Sha1 {
  uint32_t state[5];
  uint32_t bitCount[2];  // low word first
  uint8_t buffer[64];    // bytes not yet hashed
};

void sha1Init(Sha1* context);
// With `preserveInput` false the message schedule is computed inside the
// 64-byte blocks being hashed, so every block taken straight from `data`
// is left holding its last sixteen schedule words (little-endian). The key
// derivation of older archives depends on exactly this, so it is kept.
void sha1Update(Sha1* context, uint8_t* data, size_t length, bool preserveInput);
// Pads, delivers the state words and clears the context.
void sha1Final(Sha1* context, uint32_t digest[5], bool preserveInput);
