/*
 * Tests AES-128 in CBC mode: the shared tables, the key schedule, published vectors, a chain split
 * over calls, empty and short input, round trips in pieces, agreement of the instruction and table
 * paths on unaligned buffers, and the openssl command line. The AesPaths tests run each body with
 * CPU extensions allowed and then forbidden through allowCpuExtensions, and each test that forbids
 * them allows them again at its end. The local encrypt and decrypt helpers set up a fresh cipher
 * on each call, so each one starts from the given IV.
 */
#include "crypt/aes_decryptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "crypt/aes_tables.h"
#include "crypt/cpu_features.h"
#include "hex.h"
#include "pack/aes_encryptor.h"

namespace {

// mt19937 with a fixed seed gives the same bytes on every run, so a failure repeats; each byte is
// the low 8 bits of one 32-bit output.
std::vector<uint8_t> randomBytes(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(length);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Runs a test body once with the processor's AES instructions (when it has
// them) and once with the table cipher.
class AesPaths : public ::testing::TestWithParam<bool> {
 protected:
  // A parameter of true allows the instructions and false forbids them; TearDown allows them again
  // for the tests that follow.
  void SetUp() override { allowCpuExtensions(GetParam()); }
  void TearDown() override { allowCpuExtensions(true); }
};

// data is taken by value and decrypted in place, so the caller's vector is untouched; a return
// value short of the full length fails the check, but the buffer is returned all the same.
std::vector<uint8_t> decrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                             std::vector<uint8_t> data) {
  AesDecryptor decryptor;
  decryptor.initCipher(kAesDecrypt, key.data(), iv.data());
  EXPECT_EQ(decryptor.decryptBlocks(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  return data;
}

// Like decrypt, but the encryptor takes and returns a size_t length, so no casts are needed.
std::vector<uint8_t> encrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                             std::vector<uint8_t> data) {
  AesEncryptor encryptor;
  encryptor.init(key.data(), iv.data());
  EXPECT_EQ(encryptor.encryptBlocks(data.data(), data.size()), data.size());
  return data;
}

// aesBuildTables fills the shared tables before they are read; the checks cover S-box corner
// values, the ten round constants and that the inverse S-box undoes the S-box for all 256 bytes.
TEST(AesTables, StandardEntries) {
  aesBuildTables();
  EXPECT_EQ(aesTables.sbox[0x00], 0x63);
  EXPECT_EQ(aesTables.sbox[0x53], 0xED);
  EXPECT_EQ(aesTables.sbox[0xFF], 0x16);
  EXPECT_EQ(aesTables.inverseSbox[0x63], 0x00);
  EXPECT_EQ(aesTables.inverseSbox[0x16], 0xFF);
  const uint8_t constants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};
  for (int i = 0; i < 10; i++) EXPECT_EQ(aesTables.roundConstants[i], constants[i]) << i;
  for (int x = 0; x < 256; x++) EXPECT_EQ(aesTables.inverseSbox[aesTables.sbox[x]], x);
}

// The key schedule example of FIPS 197 appendix A.1.
TEST(AesTables, KeyExpansion) {
  const std::vector<uint8_t> key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  // A 16-byte key expands into 11 round keys of 16 bytes, the first being the key itself.
  uint8_t roundKeys[11][16];
  aesExpandKey(key.data(), roundKeys);
  EXPECT_EQ(toHex(roundKeys[0], 16), "2b7e151628aed2a6abf7158809cf4f3c");
  EXPECT_EQ(toHex(roundKeys[1], 16), "a0fafe1788542cb123a339392a6c7605");
  EXPECT_EQ(toHex(roundKeys[10], 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");
}

struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS 197 appendices B and C.1, and the four-block CBC example of
// SP 800-38A (F.2.1) with its IV.
const BlockVector kSingleBlocks[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
};
const char* kCbcKey = "2b7e151628aed2a6abf7158809cf4f3c";
const char* kCbcIv = "000102030405060708090a0b0c0d0e0f";
const char* kCbcPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* kCbcCipher =
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

// CBC over one block with a zero IV is the bare block cipher, so the FIPS 197 single-block vectors
// apply; the SP 800-38A example then checks chaining over four blocks.
TEST_P(AesPaths, StandardVectors) {
  const std::vector<uint8_t> zeroIv(16, 0);
  for (const BlockVector& v : kSingleBlocks) {
    EXPECT_EQ(toHex(decrypt(fromHex(v.key), zeroIv, fromHex(v.cipher))), v.plain);
    EXPECT_EQ(toHex(encrypt(fromHex(v.key), zeroIv, fromHex(v.plain))), v.cipher);
  }
  EXPECT_EQ(toHex(decrypt(fromHex(kCbcKey), fromHex(kCbcIv), fromHex(kCbcCipher))), kCbcPlain);
  EXPECT_EQ(toHex(encrypt(fromHex(kCbcKey), fromHex(kCbcIv), fromHex(kCbcPlain))), kCbcCipher);
}

// Length 40: two blocks decrypted, 32 returned, the last 8 bytes untouched;
// the next call goes on from the second ciphertext block.
TEST_P(AesPaths, ChainCarriesAcrossCalls) {
  const std::vector<uint8_t> cipher = fromHex(kCbcCipher);
  const std::string plain = kCbcPlain;
  AesDecryptor decryptor;
  decryptor.initCipher(kAesDecrypt, fromHex(kCbcKey).data(), fromHex(kCbcIv).data());

  std::vector<uint8_t> first(cipher.begin(), cipher.begin() + 40);
  EXPECT_EQ(decryptor.decryptBlocks(first.data(), 40), 32);
  EXPECT_EQ(toHex(first.data(), 32), plain.substr(0, 64));
  EXPECT_TRUE(std::equal(first.begin() + 32, first.end(), cipher.begin() + 32));

  // Starting the second call at byte 32 hands over again the 8 bytes the first call left alone,
  // since it only takes whole blocks.
  std::vector<uint8_t> second(cipher.begin() + 32, cipher.end());
  EXPECT_EQ(decryptor.decryptBlocks(second.data(), 32), 32);
  EXPECT_EQ(toHex(second), plain.substr(64));
}

// A null buffer, a zero or negative length and a length below one block each return 0 without
// touching the buffer.
TEST_P(AesPaths, NothingOrTooLittleToDecrypt) {
  AesDecryptor decryptor;
  decryptor.initCipher(kAesDecrypt, fromHex(kCbcKey).data(), fromHex(kCbcIv).data());
  std::vector<uint8_t> data = fromHex(kCbcCipher);
  const std::vector<uint8_t> original = data;
  EXPECT_EQ(decryptor.decryptBlocks(nullptr, 64), 0);
  EXPECT_EQ(decryptor.decryptBlocks(data.data(), 0), 0);
  EXPECT_EQ(decryptor.decryptBlocks(data.data(), -16), 0);
  EXPECT_EQ(decryptor.decryptBlocks(data.data(), 15), 0);
  EXPECT_EQ(data, original);
  // None of that moved the chain.
  EXPECT_EQ(decryptor.decryptBlocks(data.data(), 64), 64);
  EXPECT_EQ(toHex(data), kCbcPlain);
}

// Encrypting in pieces and decrypting in other pieces restores the data,
// for every block count around the four-block steps of the fast path.
TEST_P(AesPaths, RoundTripInPieces) {
  // Encryption takes pieces growing by one block per step while decryption takes five blocks at a
  // time, so the split points differ; 67 blocks, for example, encrypt as 1+2+...+11 blocks and
  // then 1, and decrypt as 13 steps of five and then 2.
  const std::vector<uint8_t> key = randomBytes(16, 10), iv = randomBytes(16, 11);
  for (size_t blocks : {size_t(1), size_t(3), size_t(4), size_t(5), size_t(8), size_t(9), size_t(67)}) {
    const std::vector<uint8_t> plain = randomBytes(16 * blocks, static_cast<uint32_t>(blocks));
    std::vector<uint8_t> data = plain;
    AesEncryptor encryptor;
    encryptor.init(key.data(), iv.data());
    size_t done = 0;
    for (size_t piece = 1; done < data.size(); piece++) {
      const size_t length = std::min(16 * piece, data.size() - done);
      EXPECT_EQ(encryptor.encryptBlocks(data.data() + done, length), length);
      done += length;
    }
    // The ciphertext must differ from the plaintext, so the round trip cannot pass by leaving the
    // data alone.
    EXPECT_NE(data, plain);
    AesDecryptor decryptor;
    decryptor.initCipher(kAesDecrypt, key.data(), iv.data());
    for (done = 0; done < data.size();) {
      const int length = static_cast<int>(std::min<size_t>(16 * 5, data.size() - done));
      EXPECT_EQ(decryptor.decryptBlocks(data.data() + done, length), length);
      done += length;
    }
    EXPECT_EQ(data, plain) << blocks << " blocks";
  }
}

// The name generator labels the two instances Extensions and Tables instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Cpu, AesPaths, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Extensions" : "Tables");
                         });

// Both cipher paths give the same output on the same random stream.
TEST(AesDecryptor, InstructionsAndTablesAgree) {
  // Without the instructions both decrypt calls would take the table path, so there is nothing to
  // compare.
  if (!cpuHasAesInstructions()) GTEST_SKIP() << "no AES instructions on this processor";
  const std::vector<uint8_t> key = randomBytes(16, 20), iv = randomBytes(16, 21);
  const std::vector<uint8_t> data = randomBytes(16 * 1001, 22);
  const std::vector<uint8_t> withInstructions = decrypt(key, iv, data);
  allowCpuExtensions(false);
  const std::vector<uint8_t> withTables = decrypt(key, iv, data);
  allowCpuExtensions(true);
  EXPECT_EQ(withInstructions, withTables);

  // Archive buffers carry no alignment promise.
  for (bool allowed : {true, false}) {
    allowCpuExtensions(allowed);
    // Copying to offset 3 of a larger vector puts the data at an address that is not 16-byte
    // aligned, and both paths must decrypt it there.
    std::vector<uint8_t> shifted(data.size() + 3);
    std::copy(data.begin(), data.end(), shifted.begin() + 3);
    AesDecryptor decryptor;
    decryptor.initCipher(kAesDecrypt, key.data(), iv.data());
    EXPECT_EQ(decryptor.decryptBlocks(shifted.data() + 3, static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    EXPECT_TRUE(std::equal(withTables.begin(), withTables.end(), shifted.begin() + 3)) << allowed;
  }
  allowCpuExtensions(true);
}

#ifndef _WIN32
// An independent implementation: the openssl command line, with the same
// key, IV and no padding.
TEST(AesDecryptor, MatchesOpenssl) {
  // The test is skipped when the openssl command cannot be run.
  if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command";
  const std::vector<uint8_t> key = randomBytes(16, 30), iv = randomBytes(16, 31);
  const std::vector<uint8_t> plain = randomBytes(16 * 77, 32);
  // The process id in the file names keeps test processes running at once from using each other's
  // files.
  const std::string base = std::string(VOK_BINARY_DIR) + "/aes_openssl_" + std::to_string(::getpid());
  {
    std::ofstream out(base + ".plain", std::ios::binary);
    out.write(reinterpret_cast<const char*>(plain.data()), plain.size());
  }
  // -K and -iv take the key and IV in hex, and -nopad turns off padding, so the ciphertext is as
  // long as the 77-block plaintext, as the size check confirms.
  const std::string command = "openssl enc -aes-128-cbc -K " + toHex(key) + " -iv " + toHex(iv) + " -nopad -in " +
                              base + ".plain -out " + base + ".cipher";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(base + ".cipher", std::ios::binary);
  const std::vector<uint8_t> cipher((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both files are removed before the size assertion, so a failing check does not leave them
  // behind.
  std::remove((base + ".plain").c_str());
  std::remove((base + ".cipher").c_str());
  ASSERT_EQ(cipher.size(), plain.size());

  EXPECT_EQ(encrypt(key, iv, plain), cipher);
  EXPECT_EQ(decrypt(key, iv, cipher), plain);
  allowCpuExtensions(false);
  EXPECT_EQ(decrypt(key, iv, cipher), plain);
  allowCpuExtensions(true);
}
#endif

}  // namespace
