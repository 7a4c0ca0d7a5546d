/*
 * Keeps up to four derived keys in a ring, matched on password, salt and preserveInput.
 * storeDerivedKey overwrites the slot at nextSlot and advances it, so the fifth store replaces the
 * first. Each store registers the whole cache with holdSecret before writing a key into it.
 */
#include "crypt/derived_key_cache.h"

#include "common/memory.h"
#include "common/secrets.h"

DerivedKeyCache derivedKeyCache;

namespace {

// The cache is linked for fail() from its first key on.
SecretRegion cacheSecret;

// Compares the password as the cache stores it: at most 127 bytes.
bool samePassword(const char* stored, const char* password) {
  // Stored passwords are cut at 127 bytes, so a longer password matches an entry when its first
  // 127 bytes are equal.
  for (int i = 0; i < kPasswordCapacity - 1; i++) {
    if (stored[i] != password[i]) return false;
    if (password[i] == 0) return true;
  }
  return true;
}

}  // namespace

bool findDerivedKey(const char* password, const uint8_t* salt, bool preserveInput, uint8_t key[16],
                    uint8_t iv[16]) {
  for (int slot = 0; slot < 4; slot++) {
    const DerivedKeyEntry& entry = derivedKeyCache.entries[slot];
    if (!samePassword(entry.password, password)) continue;
    // An entry without a salt never matches a salted request, and a salted entry never matches an
    // unsalted one.
    if ((entry.hasSalt != 0) != (salt != nullptr)) continue;
    if (salt != nullptr) {
      bool sameSalt = true;
      for (int i = 0; i < kSaltSize; i++) sameSalt = sameSalt && entry.salt[i] == salt[i];
      if (!sameSalt) continue;
    }
    if ((entry.preserveInput != 0) != preserveInput) continue;
    copyMemory(key, entry.key, 16);
    copyMemory(iv, entry.iv, 16);
    return true;
  }
  return false;
}

void storeDerivedKey(const char* password, const uint8_t* salt, bool preserveInput, const uint8_t key[16],
                     const uint8_t iv[16]) {
  holdSecret(&cacheSecret, &derivedKeyCache, sizeof(derivedKeyCache));
  DerivedKeyEntry& entry = derivedKeyCache.entries[derivedKeyCache.nextSlot];
  // The entry is wiped first, so the terminator is in place and no bytes of a longer earlier
  // password remain.
  wipeMemory(&entry, sizeof(entry));
  for (int i = 0; i < kPasswordCapacity - 1 && password[i] != 0; i++) entry.password[i] = password[i];
  entry.hasSalt = salt != nullptr;
  if (salt != nullptr) copyMemory(entry.salt, salt, kSaltSize);
  entry.preserveInput = preserveInput;
  copyMemory(entry.key, key, 16);
  copyMemory(entry.iv, iv, 16);
  // Example: after a store into slot 3, nextSlot wraps to 0.
  derivedKeyCache.nextSlot = (derivedKeyCache.nextSlot + 1) % 4;
}

void clearDerivedKeyCache() { wipeMemory(&derivedKeyCache, sizeof(derivedKeyCache)); }
