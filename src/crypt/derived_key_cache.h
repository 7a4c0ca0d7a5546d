// The process-wide cache of derived keys. Encrypted headers ask for the key
// of every block, almost always with the same password and salt, and one
// derivation costs a quarter of a million SHA-1 rounds.
#pragma once

#include "common/types.h"
#include "crypt/key_derivation.h"

struct DerivedKeyEntry {
  uint8_t key[16];
  uint8_t iv[16];
  char password[kPasswordCapacity];  // zero-terminated
  uint8_t hasSalt;
  uint8_t salt[kSaltSize];
  uint8_t preserveInput;
};

struct DerivedKeyCache {
  DerivedKeyEntry entries[4];
  int nextSlot;  // the entry replaced next: the oldest
};

extern DerivedKeyCache derivedKeyCache;

// Finds the entry for exactly this password, salt (or none) and flag.
bool findDerivedKey(const char* password, const uint8_t* salt, bool preserveInput, uint8_t key[16],
                    uint8_t iv[16]);
// Stores a derived key in the next slot, replacing the oldest entry.
void storeDerivedKey(const char* password, const uint8_t* salt, bool preserveInput, const uint8_t key[16],
                     const uint8_t iv[16]);
// Wipes every entry.
void clearDerivedKeyCache();
