// AES-128 CBC encryption for the archive writer: the counterpart of the
// reader's AesDecryptor, for encrypted headers and file data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/secrets.h"

class AesEncryptor {
 public:
  AesEncryptor();
  ~AesEncryptor();

  AesEncryptor(const AesEncryptor&) = delete;
  AesEncryptor& operator=(const AesEncryptor&) = delete;

  // Expands the key and starts the chain at `iv`.
  void init(const uint8_t key[16], const uint8_t iv[16]);
  // Encrypts the whole 16-byte blocks of `buffer` in place, continuing the
  // chain of the previous call; returns the bytes processed. A shorter
  // tail is left alone: the writer pads its data to whole blocks.
  size_t encryptBlocks(uint8_t* buffer, size_t length);

 private:
  void encryptBlock(uint8_t block[16]) const;

  uint8_t chain_[16];
  uint8_t roundKeys_[11][16];
  // Wiped by fail() too, which skips the destructor.
  ScopedSecret chainSecret_{chain_, sizeof(chain_)};
  ScopedSecret roundKeysSecret_{roundKeys_, sizeof(roundKeys_)};
};
