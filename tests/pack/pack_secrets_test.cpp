// The packer's keys when a run ends through fail(), which returns to no
// owner: the encryptor's key schedule and the keys derived for headers
// (with the passwords they came from) are wiped before the front end's
// last window, and when the run ends normally the derived keys go too.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/error_state.h"
#include "pack/aes_encryptor.h"
#include "pack/padded_cipher.h"
#include "support/recording_front_end.h"

namespace {

const SaltBytes kSalt = {1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<uint8_t> kPlain(32, 0x5A);
const char kPassword[] = "hunter2";

// What an encryptor with an all-zero key schedule and chain makes of the
// plain bytes: a wiped one does the same.
std::vector<uint8_t> underZeroKeys() {
  std::vector<uint8_t> bytes = kPlain;
  AesEncryptor zero;
  zero.encryptBlocks(bytes.data(), bytes.size());
  return bytes;
}

// A wiped cache entry holds a password of as many zero bytes and zero
// keys: asking for that password finds it and encrypts under zero keys.
bool derivedKeysWiped() {
  const std::string zeroPassword(sizeof(kPassword) - 1, '\0');
  const uint8_t zero[16] = {};
  std::vector<uint8_t> expected = kPlain;
  AesEncryptor zeroKeys;
  zeroKeys.init(zero, zero);
  zeroKeys.encryptBlocks(expected.data(), expected.size());
  return encryptPadded(zeroPassword, &kSalt, true, kPlain) == expected;
}

class KeyCheckingFrontEnd : public RecordingFrontEnd {
 public:
  AesEncryptor* encryptor = nullptr;
  void finishAndWait() override {
    std::vector<uint8_t> bytes = kPlain;
    encryptor->encryptBlocks(bytes.data(), bytes.size());
    std::fprintf(stderr, "encryptor %s, derived keys %s\n", bytes == underZeroKeys() ? "wiped" : "kept",
                 derivedKeysWiped() ? "wiped" : "kept");
  }
};

// Keys in use, then a fatal error.
void failWhileEncrypting() {
  const uint8_t key[16] = {9, 9, 9}, iv[16] = {7};
  AesEncryptor encryptor;
  encryptor.init(key, iv);
  encryptPadded(kPassword, &kSalt, true, kPlain);
  KeyCheckingFrontEnd ui;
  ui.encryptor = &encryptor;
  setFrontEnd(&ui);
  fail(kExitFatal);
}

TEST(PackSecretsDeathTest, FailWipesTheEncryptorAndTheDerivedKeys) {
  EXPECT_EXIT(failWhileEncrypting(), testing::ExitedWithCode(kExitFatal), "encryptor wiped, derived keys wiped");
}

TEST(PackSecrets, ForgettingDerivedKeysLeavesNoneToFind) {
  const std::vector<uint8_t> first = encryptPadded(kPassword, &kSalt, true, kPlain);
  forgetDerivedKeys();
  EXPECT_FALSE(derivedKeysWiped());  // derived afresh from the zero password
  forgetDerivedKeys();
  EXPECT_EQ(encryptPadded(kPassword, &kSalt, true, kPlain), first);
  forgetDerivedKeys();
}

}  // namespace
