#include "crypt/key_derivation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crypt/aes_decryptor.h"
#include "crypt/derived_key_cache.h"
#include "hex.h"
#include "pack/aes_encryptor.h"

namespace {

struct DerivationCase {
  std::string password;
  const char* salt;  // hex, or null for none
  bool preserveInput;
  const char* key;
  const char* iv;
};

// Computed by derive_reference.py in this folder: hashlib for the plain
// iterated SHA-1, its own write-back model of SHA-1 for preserveInput false.
// Up to 28 characters with a salt the two flags agree; longer passwords
// have blocks hashed straight from the password buffer, which then changes.
const DerivationCase kReferenceCases[] = {
    {"password", nullptr, true, "9bde0a0b8000e732fe25f1ba7e77012c", "353b447f82c586792fc594e64c4e67f9"},
    {"password", "5a1700c38801fe42", true, "7bd3c554c8f07f8e12fa75e039d7292d", "44706595b99706bb02249a08e2fc905f"},
    {"password", "5a1700c38801fe42", false, "7bd3c554c8f07f8e12fa75e039d7292d", "44706595b99706bb02249a08e2fc905f"},
    {"abcdefghijklmnopqrstuvwxyz012", "5a1700c38801fe42", true, "aec875519ca715926a1398334537afbf",
     "5faed464ee0aa35a8373965027f79894"},
    {"abcdefghijklmnopqrstuvwxyz012", "5a1700c38801fe42", false, "198d00a6a9c9b13af1e11ab15cecd95c",
     "5ff707d774376d62904b7020b08081e3"},
    {"The quick brown fox jumps over the lazy dog, twice over!", "5a1700c38801fe42", true,
     "0a304dbdce265755b3a0e5d9769740eb", "f81324b3971ef76be679834926e7709a"},
    {"The quick brown fox jumps over the lazy dog, twice over!", "5a1700c38801fe42", false,
     "74ae2e64c458dcb7771f03ac9e8a360f", "f8f643808d4460b52c9ab592b07ece50"},
    {std::string(100, 'Z'), nullptr, false, "f95b002b5e93046cee5c0aa748291f28", "ba704b1015a2191fc0ebe69c69f3783b"},
    // 127 characters: all 127 UTF-16 units are used.
    {"012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
     "123456789ABCDEFG",
     nullptr, true, "f5c1aef79d41fd04d9f9f41739e0f84f", "12e57790d3d67189731bdbea5e5a9140"},
    {"012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890"
     "123456789ABCDEFG",
     nullptr, false, "25c7b79e457407518afe1d68f37cf84c", "12f6466ad8aa0de4d3b5104db822a6ed"},
};

class KeyDerivation : public ::testing::TestWithParam<DerivationCase> {};

TEST_P(KeyDerivation, MatchesTheReference) {
  const DerivationCase& c = GetParam();
  const std::vector<uint8_t> salt = c.salt != nullptr ? fromHex(c.salt) : std::vector<uint8_t>();
  uint8_t key[16], iv[16];
  deriveKeyAndIv(c.password.c_str(), c.salt != nullptr ? salt.data() : nullptr, c.preserveInput, key, iv);
  EXPECT_EQ(toHex(key, 16), c.key);
  EXPECT_EQ(toHex(iv, 16), c.iv);
}

INSTANTIATE_TEST_SUITE_P(Reference, KeyDerivation, ::testing::ValuesIn(kReferenceCases),
                         [](const ::testing::TestParamInfo<DerivationCase>& info) {
                           const DerivationCase& c = info.param;
                           return "Length" + std::to_string(c.password.size()) + (c.salt ? "Salted" : "NoSalt") +
                                  (c.preserveInput ? "Preserved" : "WrittenBack");
                         });

// Characters beyond the 127th take no part.
TEST(KeyDerivationLimits, OnlyTheFirst127CharactersCount) {
  const DerivationCase& longest = kReferenceCases[8];
  ASSERT_EQ(longest.password.size(), 127u);
  const std::string longer = longest.password + "XYZ";
  uint8_t key[16], iv[16];
  deriveKeyAndIv(longer.c_str(), nullptr, true, key, iv);
  EXPECT_EQ(toHex(key, 16), longest.key);
  EXPECT_EQ(toHex(iv, 16), longest.iv);
}

#ifndef _WIN32
// A password outside ASCII goes through the ANSI code page (UTF-8 on this
// platform) to UTF-16; the reference script is asked directly.
TEST(KeyDerivationLimits, NonAsciiPasswordMatchesPython) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string password = "p\xC3\xA4ss w\xE2\x82\xAC rd \xF0\x9F\x94\x91";  // "päss w€ rd" and a key emoji
  const std::string salt = "0102030405060708";
  const std::string command = std::string("python3 ") + VOK_SOURCE_DIR + "/tests/crypt/derive_reference.py --one " +
                              toHex(reinterpret_cast<const uint8_t*>(password.data()), password.size()) + " " +
                              salt + " 1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
  ASSERT_EQ(pclose(pipe), 0) << command;
  ASSERT_TRUE(read);
  uint8_t key[16], iv[16];
  deriveKeyAndIv(password.c_str(), fromHex(salt).data(), true, key, iv);
  EXPECT_EQ(toHex(key, 16) + " " + toHex(iv, 16) + "\n", line);
}
#endif

// The cache is process-wide; every test starts from an empty one.
class DerivedKeys : public ::testing::Test {
 protected:
  void SetUp() override { clearDerivedKeyCache(); }
  void TearDown() override { clearDerivedKeyCache(); }

  const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t otherSalt[8] = {1, 2, 3, 4, 5, 6, 7, 9};
};

TEST_F(DerivedKeys, SameInputsDeriveOnce) {
  AesDecryptor first;
  first.deriveKey("secret", salt, true, false);
  EXPECT_EQ(derivedKeyCache.nextSlot, 1);
  EXPECT_STREQ(derivedKeyCache.entries[0].password, "secret");
  uint8_t key[16], iv[16];
  deriveKeyAndIv("secret", salt, true, key, iv);
  EXPECT_EQ(toHex(first.derivedKey(), 16), toHex(key, 16));
  EXPECT_EQ(toHex(first.derivedIv(), 16), toHex(iv, 16));

  // A marked entry proves the second call took the cache and derived nothing.
  derivedKeyCache.entries[0].key[0] ^= 0xFF;
  AesDecryptor second;
  second.deriveKey("secret", salt, true, false);
  EXPECT_EQ(second.derivedKey()[0], static_cast<uint8_t>(key[0] ^ 0xFF));
  EXPECT_EQ(derivedKeyCache.nextSlot, 1);
}

// Password, salt presence, salt bytes and flag all tell entries apart; the
// fifth distinct combination replaces the oldest, slot 0.
TEST_F(DerivedKeys, DistinctInputsFillSlotsInOrder) {
  AesDecryptor decryptor;
  decryptor.deriveKey("secret", salt, true, false);
  decryptor.deriveKey("secret", salt, false, false);
  decryptor.deriveKey("secret", nullptr, true, false);
  decryptor.deriveKey("secret", otherSalt, true, false);
  EXPECT_EQ(derivedKeyCache.nextSlot, 0);
  EXPECT_TRUE(derivedKeyCache.entries[0].preserveInput && derivedKeyCache.entries[0].hasSalt);
  EXPECT_FALSE(derivedKeyCache.entries[1].preserveInput);
  EXPECT_FALSE(derivedKeyCache.entries[2].hasSalt);
  EXPECT_EQ(derivedKeyCache.entries[3].salt[7], 9);
  // A short password gives the same key with either flag, in two entries.
  EXPECT_EQ(toHex(derivedKeyCache.entries[0].key, 16), toHex(derivedKeyCache.entries[1].key, 16));

  decryptor.deriveKey("secreT", salt, true, false);
  EXPECT_STREQ(derivedKeyCache.entries[0].password, "secreT");
  EXPECT_EQ(derivedKeyCache.nextSlot, 1);
  // The replaced combination is derived again into the next slot.
  decryptor.deriveKey("secret", salt, true, false);
  EXPECT_STREQ(derivedKeyCache.entries[1].password, "secret");
  EXPECT_TRUE(derivedKeyCache.entries[1].preserveInput);
  EXPECT_EQ(derivedKeyCache.nextSlot, 2);
}

// An empty password (also one whose first byte is zero) or skip leaves the
// cipher as it was: the chain is not restarted and nothing is cached.
TEST_F(DerivedKeys, EmptyPasswordOrSkipDerivesNothing) {
  const std::vector<uint8_t> key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::vector<uint8_t> iv = fromHex("000102030405060708090a0b0c0d0e0f");
  std::vector<uint8_t> data = fromHex(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
  AesDecryptor decryptor;
  decryptor.initCipher(kAesDecrypt, key.data(), iv.data());
  ASSERT_EQ(decryptor.decryptBlocks(data.data(), 16), 16);

  const char zeroFirst[] = {0, 'a', 'b', 'c', 0};
  decryptor.deriveKey("", salt, true, false);
  decryptor.deriveKey(zeroFirst, salt, true, false);
  decryptor.deriveKey("secret", salt, true, true);
  decryptor.deriveKey("secret", nullptr, false, true);
  EXPECT_EQ(derivedKeyCache.nextSlot, 0);
  EXPECT_EQ(derivedKeyCache.entries[0].password[0], 0);

  ASSERT_EQ(decryptor.decryptBlocks(data.data() + 16, 16), 16);
  EXPECT_EQ(toHex(data), "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
}

// What the writer encrypts under a derived key, the reader decrypts after
// deriving from the same password and salt; each derivation restarts the
// chain at the IV.
TEST_F(DerivedKeys, WriterAndReaderAgree) {
  const std::string password = "Correct horse battery staple, 2 times";  // long: 82 bytes with the salt
  uint8_t key[16], iv[16];
  deriveKeyAndIv(password.c_str(), salt, false, key, iv);
  std::vector<uint8_t> plain(96);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = static_cast<uint8_t>(i * 5);
  std::vector<uint8_t> data = plain;
  AesEncryptor encryptor;
  encryptor.init(key, iv);
  encryptor.encryptBlocks(data.data(), data.size());

  AesDecryptor decryptor;
  std::vector<uint8_t> copy = data;
  decryptor.deriveKey(password.c_str(), salt, false, false);
  EXPECT_EQ(decryptor.decryptBlocks(copy.data(), 48), 48);
  decryptor.deriveKey(password.c_str(), salt, false, false);  // from the cache, chain back at the IV
  EXPECT_EQ(derivedKeyCache.nextSlot, 1);
  EXPECT_EQ(decryptor.decryptBlocks(data.data(), 96), 96);
  EXPECT_EQ(data, plain);

  decryptor.deriveKey(password.c_str(), salt, true, false);  // the other flag: another key
  EXPECT_NE(toHex(decryptor.derivedKey(), 16), toHex(key, 16));
}

}  // namespace
