#include "pack/aes_encryptor.h"

#include <cstring>

#include "common/memory.h"
#include "crypt/aes_tables.h"

namespace {

inline uint8_t timesTwo(uint8_t value) {
  return static_cast<uint8_t>((value << 1) ^ ((value & 0x80) ? 0x1B : 0));
}

}  // namespace

AesEncryptor::AesEncryptor() {
  aesBuildTables();
  std::memset(chain_, 0, sizeof(chain_));
  std::memset(roundKeys_, 0, sizeof(roundKeys_));
}

AesEncryptor::~AesEncryptor() {
  wipeMemory(roundKeys_, sizeof(roundKeys_));
  wipeMemory(chain_, sizeof(chain_));
}

void AesEncryptor::init(const uint8_t key[16], const uint8_t iv[16]) {
  aesExpandKey(key, roundKeys_);
  std::memcpy(chain_, iv, 16);
}

// The cipher of FIPS 197 byte by byte; byte 4c + r is row r of column c.
void AesEncryptor::encryptBlock(uint8_t block[16]) const {
  const uint8_t* sbox = aesTables.sbox;
  uint8_t state[16];
  for (int i = 0; i < 16; i++) state[i] = block[i] ^ roundKeys_[0][i];
  for (int round = 1; round <= 10; round++) {
    uint8_t shifted[16];
    // SubBytes and ShiftRows: row r of column c comes from column c + r.
    for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++) shifted[4 * c + r] = sbox[state[4 * ((c + r) & 3) + r]];
    if (round < 10) {
      for (int c = 0; c < 4; c++) {
        const uint8_t* a = shifted + 4 * c;
        const uint8_t all = a[0] ^ a[1] ^ a[2] ^ a[3];
        // MixColumns: 2a(r) + 3a(r+1) + a(r+2) + a(r+3) = 2(a(r) + a(r+1)) + (sum of all) + a(r).
        for (int r = 0; r < 4; r++) state[4 * c + r] = a[r] ^ all ^ timesTwo(a[r] ^ a[(r + 1) & 3]);
      }
    } else {
      std::memcpy(state, shifted, 16);
    }
    for (int i = 0; i < 16; i++) state[i] ^= roundKeys_[round][i];
  }
  std::memcpy(block, state, 16);
}

size_t AesEncryptor::encryptBlocks(uint8_t* buffer, size_t length) {
  if (buffer == nullptr) return 0;
  const size_t blocks = length / 16;
  for (size_t i = 0; i < blocks; i++) {
    uint8_t* block = buffer + 16 * i;
    for (int b = 0; b < 16; b++) block[b] ^= chain_[b];
    encryptBlock(block);
    std::memcpy(chain_, block, 16);
  }
  return blocks * 16;
}
