/*
 * Builds the process-wide AES tables from GF(2^8) arithmetic. Powers and logarithms of the
 * generator 3 give each element's inverse, and the affine map turns those into the S-box and its
 * inverse. Repeated doubling gives the round constants, and the inverse S-box times the
 * InvMixColumns coefficients gives the four rotated decryption tables. aesExpandKey builds the
 * tables itself before it reads the S-box, and aesInverseMixColumns converts expanded round keys
 * for the equivalent inverse cipher.
 */
#include "crypt/aes_tables.h"

AesTables aesTables;

uint8_t gfMultiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    // Multiplies a by x: a shift, reduced by 0x1B when bit 7 carries out. Example: 0x80 times 2
    // gives 0x1B.
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return product;
}

namespace {

inline uint8_t rotateByte(uint8_t value, int count) {
  return static_cast<uint8_t>((value << count) | (value >> (8 - count)));
}

}  // namespace

void aesBuildTables() {
  // The S-box maps 0 to 0x63, so an empty table is recognised by its first entry.
  if (aesTables.sbox[0] != 0) return;

  // Powers of the generator 3 give every non-zero element and its inverse:
  // the inverse of 3^k is 3^(255-k).
  uint8_t power[255];
  uint8_t logarithm[256];
  // Since 3 generates all 255 non-zero elements, every logarithm from 1 to 255 is written. Entry 0
  // is never read, because x == 0 is handled on its own.
  uint8_t value = 1;
  for (int k = 0; k < 255; k++) {
    power[k] = value;
    logarithm[value] = static_cast<uint8_t>(k);
    value = gfMultiply(value, 3);
  }
  for (int x = 0; x < 256; x++) {
    // Example: x = 1 has logarithm 0, which gives power[255 % 255] = power[0] = 1, its own
    // inverse.
    const uint8_t inverse = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
    const uint8_t s = static_cast<uint8_t>(inverse ^ rotateByte(inverse, 1) ^ rotateByte(inverse, 2) ^
                                           rotateByte(inverse, 3) ^ rotateByte(inverse, 4) ^ 0x63);
    aesTables.inverseSbox[s] = static_cast<uint8_t>(x);
    aesTables.sbox[x] = s;
  }

  uint8_t constant = 1;
  for (int i = 0; i < 10; i++) {
    aesTables.roundConstants[i] = constant;
    constant = gfMultiply(constant, 2);
  }

  for (int x = 0; x < 256; x++) {
    const uint8_t y = aesTables.inverseSbox[x];
    const uint32_t column = static_cast<uint32_t>(gfMultiply(y, 0x0E)) |
                            (static_cast<uint32_t>(gfMultiply(y, 0x09)) << 8) |
                            (static_cast<uint32_t>(gfMultiply(y, 0x0D)) << 16) |
                            (static_cast<uint32_t>(gfMultiply(y, 0x0B)) << 24);
    // Table k is table 0 rotated left by 8k bits, so a byte taken from row k lands each of its
    // four products in the right row of the output column.
    for (int k = 0; k < 4; k++)
      aesTables.decrypt[k][x] = k == 0 ? column : (column << (8 * k)) | (column >> (32 - 8 * k));
  }
}

void aesExpandKey(const uint8_t key[16], uint8_t roundKeys[11][16]) {
  aesBuildTables();
  uint8_t* words = &roundKeys[0][0];
  for (int i = 0; i < 16; i++) words[i] = key[i];
  for (int i = 4; i < 44; i++) {
    uint8_t temp[4];
    for (int b = 0; b < 4; b++) temp[b] = words[4 * (i - 1) + b];
    if (i % 4 == 0) {
      const uint8_t first = temp[0];
      // Every fourth word gets RotWord and SubWord, then the round constant on its first byte.
      // Here i / 4 - 1 runs from 0 to 9, covering the ten constants.
      temp[0] = static_cast<uint8_t>(aesTables.sbox[temp[1]] ^ aesTables.roundConstants[i / 4 - 1]);
      temp[1] = aesTables.sbox[temp[2]];
      temp[2] = aesTables.sbox[temp[3]];
      temp[3] = aesTables.sbox[first];
    }
    for (int b = 0; b < 4; b++) words[4 * i + b] = static_cast<uint8_t>(words[4 * (i - 4) + b] ^ temp[b]);
  }
}

void aesInverseMixColumns(uint8_t roundKey[16]) {
  for (int c = 0; c < 4; c++) {
    uint8_t* column = roundKey + 4 * c;
    const uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
    column[0] = gfMultiply(a0, 0x0E) ^ gfMultiply(a1, 0x0B) ^ gfMultiply(a2, 0x0D) ^ gfMultiply(a3, 0x09);
    column[1] = gfMultiply(a0, 0x09) ^ gfMultiply(a1, 0x0E) ^ gfMultiply(a2, 0x0B) ^ gfMultiply(a3, 0x0D);
    column[2] = gfMultiply(a0, 0x0D) ^ gfMultiply(a1, 0x09) ^ gfMultiply(a2, 0x0E) ^ gfMultiply(a3, 0x0B);
    column[3] = gfMultiply(a0, 0x0B) ^ gfMultiply(a1, 0x0D) ^ gfMultiply(a2, 0x09) ^ gfMultiply(a3, 0x0E);
  }
}
