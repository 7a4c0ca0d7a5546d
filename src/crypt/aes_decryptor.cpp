/*
 * Decrypts AES-128 CBC data in place. deriveKey fetches the key and IV from the cache or derives
 * them, then calls initCipher. initCipher expands the key and, for decryption, converts round keys
 * 1 to 9 into equivalent-inverse-cipher form. decryptBlocks then uses either the processor's AES
 * instructions or the table cipher in decryptBlock, and both read the same roundKeys. The chain
 * keeps the last ciphertext block between calls, so a stream split at block boundaries decrypts as
 * if it were whole. initCipher must run before decryptBlocks; until then the round keys and chain
 * are all zero.
 */
#include "crypt/aes_decryptor.h"

#include "common/memory.h"
#include "crypt/aes_hardware.h"
#include "crypt/aes_tables.h"
#include "crypt/cpu_features.h"
#include "crypt/derived_key_cache.h"
#include "crypt/key_derivation.h"

namespace {

inline uint32_t loadWord(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void storeWord(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value >> 16);
  bytes[3] = static_cast<uint8_t>(value >> 24);
}

inline uint32_t byteOf(uint32_t word, int row) { return (word >> (8 * row)) & 0xFF; }

}  // namespace

// aesBuildTables returns at once once the S-box is filled, so only the first decryptor in the
// process pays for building the tables.
AesDecryptor::AesDecryptor() : direction(kAesDecrypt) {
  aesBuildTables();
  fillMemory(chain, 0, sizeof(chain));
  fillMemory(roundKeys, 0, sizeof(roundKeys));
  fillMemory(key, 0, sizeof(key));
  fillMemory(iv, 0, sizeof(iv));
}

AesDecryptor::~AesDecryptor() {
  wipeMemory(roundKeys, sizeof(roundKeys));
  wipeMemory(key, sizeof(key));
  wipeMemory(iv, sizeof(iv));
  wipeMemory(chain, sizeof(chain));
}

void AesDecryptor::deriveKey(const char* password, const uint8_t* salt, bool preserveInput, bool skip) {
  if (password == nullptr || password[0] == 0 || skip) return;
  // A cache hit skips the 262,144 SHA-1 rounds of deriveKeyAndIv. On a miss the new key and IV are
  // stored, so the next call with the same password, salt and flag finds them.
  if (!findDerivedKey(password, salt, preserveInput, key, iv)) {
    deriveKeyAndIv(password, salt, preserveInput, key, iv);
    storeDerivedKey(password, salt, preserveInput, key, iv);
  }
  // This runs on both paths, so every call restarts the chain at the IV even when the key has not
  // changed.
  initCipher(kAesDecrypt, key, iv);
}

void AesDecryptor::initCipher(int newDirection, const uint8_t cipherKey[16], const uint8_t initialVector[16]) {
  direction = newDirection;
  copyMemory(chain, initialVector, 16);
  aesExpandKey(cipherKey, roundKeys);
  // The equivalent inverse cipher runs the rounds in the order of the
  // forward cipher, which needs the inner round keys through InvMixColumns.
  if (direction == kAesDecrypt)
    for (int round = 1; round <= 9; round++) aesInverseMixColumns(roundKeys[round]);
}

void AesDecryptor::decryptBlock(const uint32_t keyWords[44], const uint8_t in[16], uint8_t out[16]) {
  const uint32_t* t0 = aesTables.decrypt[0];
  const uint32_t* t1 = aesTables.decrypt[1];
  const uint32_t* t2 = aesTables.decrypt[2];
  const uint32_t* t3 = aesTables.decrypt[3];
  // Decryption starts from the last round key (words 40 to 43) and walks the rounds backward. Each
  // state word holds one column, with row r in bits 8r to 8r+7.
  uint32_t s0 = loadWord(in) ^ keyWords[40], s1 = loadWord(in + 4) ^ keyWords[41];
  uint32_t s2 = loadWord(in + 8) ^ keyWords[42], s3 = loadWord(in + 12) ^ keyWords[43];
  for (int round = 9; round >= 1; round--) {
    // InvShiftRows moves row r of column c to column c + r, so column c
    // gathers row r from column c - r.
    const uint32_t* k = keyWords + 4 * round;
    const uint32_t n0 = t0[byteOf(s0, 0)] ^ t1[byteOf(s3, 1)] ^ t2[byteOf(s2, 2)] ^ t3[byteOf(s1, 3)] ^ k[0];
    const uint32_t n1 = t0[byteOf(s1, 0)] ^ t1[byteOf(s0, 1)] ^ t2[byteOf(s3, 2)] ^ t3[byteOf(s2, 3)] ^ k[1];
    const uint32_t n2 = t0[byteOf(s2, 0)] ^ t1[byteOf(s1, 1)] ^ t2[byteOf(s0, 2)] ^ t3[byteOf(s3, 3)] ^ k[2];
    const uint32_t n3 = t0[byteOf(s3, 0)] ^ t1[byteOf(s2, 1)] ^ t2[byteOf(s1, 2)] ^ t3[byteOf(s0, 3)] ^ k[3];
    s0 = n0;
    s1 = n1;
    s2 = n2;
    s3 = n3;
  }
  // The last round has no InvMixColumns, so it uses the plain inverse S-box with the same row
  // gathering. It applies round key 0, which initCipher leaves untransformed.
  const uint32_t s[4] = {s0, s1, s2, s3};
  const uint8_t* inverse = aesTables.inverseSbox;
  for (int c = 0; c < 4; c++) {
    const uint32_t column = static_cast<uint32_t>(inverse[byteOf(s[c], 0)]) |
                            (static_cast<uint32_t>(inverse[byteOf(s[(c + 3) & 3], 1)]) << 8) |
                            (static_cast<uint32_t>(inverse[byteOf(s[(c + 2) & 3], 2)]) << 16) |
                            (static_cast<uint32_t>(inverse[byteOf(s[(c + 1) & 3], 3)]) << 24);
    storeWord(out + 4 * c, column ^ keyWords[c]);
  }
}

int AesDecryptor::decryptBlocks(uint8_t* buffer, int length) {
  if (buffer == nullptr || length <= 0) return 0;
  // Example: a length of 40 gives two blocks; 32 is returned and bytes 32 to 39 stay encrypted.
  const int blocks = length / 16;
  if (blocks == 0) return 0;
  // The hardware path reads the same roundKeys as the table path and advances chain itself.
  if (cpuHasAesInstructions()) {
    aesHardwareDecryptCbc(roundKeys, chain, buffer, blocks);
    return blocks * 16;
  }
  uint32_t keyWords[44];
  // The round keys are read as 44 little-endian words, matching how loadWord reads the state.
  // Example: bytes 00 01 02 03 become the word 0x03020100.
  for (int i = 0; i < 44; i++) keyWords[i] = loadWord(&roundKeys[0][0] + 4 * i);
  for (int i = 0; i < blocks; i++) {
    uint8_t* block = buffer + 16 * i;
    uint8_t ciphertext[16];
    // The ciphertext is saved before decryptBlock overwrites the block in place, because it
    // becomes the chain for the next block.
    copyMemory(ciphertext, block, 16);
    decryptBlock(keyWords, ciphertext, block);
    for (int b = 0; b < 16; b++) block[b] ^= chain[b];
    copyMemory(chain, ciphertext, 16);
  }
  // The word copy of the round keys is cleared before returning; roundKeys itself stays for the
  // next call.
  wipeMemory(keyWords, sizeof(keyWords));
  return blocks * 16;
}
