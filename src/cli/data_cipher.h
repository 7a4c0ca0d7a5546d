// Encrypts a file's data area as it streams out: AES-128 CBC under the
// archive's key, the chain restarted at the IV for every file, the last
// block filled with zeros.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/aes_encryptor.h"

class DataCipher {
 public:
  DataCipher(const uint8_t key[16], const uint8_t iv[16]);

  // Encrypts what forms whole 16-byte blocks so far; the rest waits.
  // `out` gets the encrypted bytes.
  void feed(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out);
  // The last, zero-filled block (nothing when the data ended on a block).
  void finish(std::vector<uint8_t>& out);

 private:
  AesEncryptor cipher_;
  std::vector<uint8_t> pending_;
};
