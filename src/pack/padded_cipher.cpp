#include "pack/padded_cipher.h"

#include <map>
#include <tuple>

#include "crypt/key_derivation.h"
#include "pack/aes_encryptor.h"

namespace {

const size_t kCipherBlock = 16;

struct KeyAndIv {
  uint8_t key[16];
  uint8_t iv[16];
};

// Encrypted headers use one password and salt for block after block, and a
// derivation is a quarter million SHA-1 rounds: keep what was derived.
const KeyAndIv& derivedFor(const std::string& password, const SaltBytes* salt, bool preserveInput) {
  typedef std::tuple<std::string, bool, SaltBytes, bool> CacheKey;
  static std::map<CacheKey, KeyAndIv> cache;
  CacheKey cacheKey(password, salt != nullptr, salt ? *salt : SaltBytes(), preserveInput);
  auto found = cache.find(cacheKey);
  if (found != cache.end()) return found->second;
  KeyAndIv& entry = cache[cacheKey];
  deriveKeyAndIv(password.c_str(), salt ? salt->data() : nullptr, preserveInput, entry.key, entry.iv);
  return entry;
}

}  // namespace

std::vector<uint8_t> encryptPadded(const std::string& password, const SaltBytes* salt, bool preserveInput,
                                   std::vector<uint8_t> bytes) {
  const KeyAndIv& derived = derivedFor(password, salt, preserveInput);
  bytes.resize((bytes.size() + kCipherBlock - 1) / kCipherBlock * kCipherBlock, 0);
  AesEncryptor cipher;
  cipher.init(derived.key, derived.iv);
  cipher.encryptBlocks(bytes.data(), bytes.size());
  return bytes;
}
