// AES-128 in CBC mode for encrypted headers and data, keyed from the
// password and salt. Whole 16-byte blocks are decrypted in place; the chain
// lives in the object, so a stream may be decrypted in several calls.
#pragma once

#include "common/secrets.h"
#include "common/types.h"

enum AesDirection {
  kAesDecrypt = 1,
};

class AesDecryptor {
 public:
  // Builds the process-wide tables on first use.
  AesDecryptor();
  ~AesDecryptor();

  AesDecryptor(const AesDecryptor&) = delete;
  AesDecryptor& operator=(const AesDecryptor&) = delete;

  // Nothing happens for an empty password (first byte zero) or with
  // `skip`; otherwise the key and IV come from the cache or a derivation,
  // and the chain restarts at the IV. `salt` is 8 bytes or null.
  void deriveKey(const char* password, const uint8_t* salt, bool preserveInput, bool skip);
  void initCipher(int direction, const uint8_t key[16], const uint8_t iv[16]);
  // Decrypts the whole blocks of `buffer` in place and returns the bytes
  // processed; a tail shorter than a block is left alone.
  int decryptBlocks(uint8_t* buffer, int length);

  const uint8_t* derivedKey() const { return key; }
  const uint8_t* derivedIv() const { return iv; }

 private:
  // The table cipher on one block, with the round keys as little-endian words.
  static void decryptBlock(const uint32_t keyWords[44], const uint8_t in[16], uint8_t out[16]);

  int direction;
  uint8_t chain[16];
  alignas(16) uint8_t roundKeys[11][16];
  uint8_t key[16];
  uint8_t iv[16];
  ScopedSecret roundKeysSecret{roundKeys, sizeof(roundKeys)};
  ScopedSecret keySecret{key, sizeof(key)};
  ScopedSecret ivSecret{iv, sizeof(iv)};
};
