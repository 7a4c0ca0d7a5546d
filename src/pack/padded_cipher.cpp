#include "pack/padded_cipher.h"

#include <list>

#include "common/memory.h"
#include "common/secrets.h"
#include "crypt/key_derivation.h"
#include "pack/aes_encryptor.h"

namespace {

const size_t kCipherBlock = 16;

// One derivation: what it was made from and what it gave, linked for
// fail() (which skips destructors) while cached.
struct DerivedKey {
  std::string password;
  bool salted = false;
  SaltBytes salt = {};
  bool preserveInput = false;
  uint8_t key[16];
  uint8_t iv[16];
  SecretRegion passwordSecret = {}, keySecret = {}, ivSecret = {};
};

// Encrypted headers use one password and salt for block after block, and a
// derivation is a quarter million SHA-1 rounds: keep what was derived. A
// list, so that a linked entry never moves.
std::list<DerivedKey>& cache() {
  static std::list<DerivedKey> entries;
  return entries;
}

const DerivedKey& derivedFor(const std::string& password, const SaltBytes* salt, bool preserveInput) {
  for (const DerivedKey& entry : cache())
    if (entry.password == password && entry.salted == (salt != nullptr) && (!salt || entry.salt == *salt) &&
        entry.preserveInput == preserveInput)
      return entry;
  cache().emplace_back();
  DerivedKey& entry = cache().back();
  entry.password = password;
  entry.salted = salt != nullptr;
  if (salt) entry.salt = *salt;
  entry.preserveInput = preserveInput;
  if (!entry.password.empty()) holdSecret(&entry.passwordSecret, &entry.password[0], entry.password.size());
  holdSecret(&entry.keySecret, entry.key, sizeof(entry.key));
  holdSecret(&entry.ivSecret, entry.iv, sizeof(entry.iv));
  deriveKeyAndIv(password.c_str(), salt ? salt->data() : nullptr, preserveInput, entry.key, entry.iv);
  return entry;
}

}  // namespace

void forgetDerivedKeys() {
  for (DerivedKey& entry : cache()) {
    if (!entry.password.empty()) wipeMemory(&entry.password[0], entry.password.size());
    wipeMemory(entry.key, sizeof(entry.key));
    wipeMemory(entry.iv, sizeof(entry.iv));
    dropSecret(&entry.passwordSecret);
    dropSecret(&entry.keySecret);
    dropSecret(&entry.ivSecret);
  }
  cache().clear();
}

std::vector<uint8_t> encryptPadded(const std::string& password, const SaltBytes* salt, bool preserveInput,
                                   std::vector<uint8_t> bytes) {
  const DerivedKey& derived = derivedFor(password, salt, preserveInput);
  bytes.resize((bytes.size() + kCipherBlock - 1) / kCipherBlock * kCipherBlock, 0);
  AesEncryptor cipher;
  cipher.init(derived.key, derived.iv);
  cipher.encryptBlocks(bytes.data(), bytes.size());
  return bytes;
}
