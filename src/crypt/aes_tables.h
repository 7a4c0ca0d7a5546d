// The AES tables, computed once from the arithmetic of GF(2^8) with the
// reduction polynomial 0x11B rather than stored in the program, and the
// AES-128 key schedule shared by the decryptor and the archive writer.
#pragma once

#include "common/types.h"

struct AesTables {
  uint8_t sbox[256];
  uint8_t inverseSbox[256];
  uint8_t roundConstants[10];
  // InvSubBytes and InvMixColumns of one byte in row k, as a little-endian
  // column word (row r in bits 8r..8r+7).
  uint32_t decrypt[4][256];
};

extern AesTables aesTables;

// Builds the tables while the S-box is still empty.
void aesBuildTables();
// Product in GF(2^8).
uint8_t gfMultiply(uint8_t a, uint8_t b);
// The eleven round keys of AES-128, round key i being bytes 16i..16i+15 of
// the expanded key in its usual byte order.
void aesExpandKey(const uint8_t key[16], uint8_t roundKeys[11][16]);
// InvMixColumns of one 16-byte round key in place.
void aesInverseMixColumns(uint8_t roundKey[16]);
