/*
 * Times the CRC-32, AES-128-CBC decryption and key derivation of the crypt code against zlib and
 * OpenSSL on the same inputs, reporting each speed and whether the CPU features used by the fast
 * paths are present. Every function lets its contenders take turns through bestSecondsInTurns, so
 * best[i] follows the order of the list passed in. Paths that can use CPU extensions are timed a
 * second time with allowCpuExtensions(false), which is switched back on after each such run so
 * that later code sees the extensions again. A false return means some contender's result
 * disagreed, and the message on stderr says which.
 */
#include "bench_crypto.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "bench_report.h"
#include "crypt/aes_decryptor.h"
#include "crypt/cpu_features.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"

namespace {
// The extractor decrypts what one read of the packed data brings.
const size_t kChunk = 32768;
}  // namespace

bool benchCrc(const std::vector<uint8_t>& data, const BenchSettings& settings) {
  const double size = double(data.size());
  uint32_t ours = 0, sliced = 0, zlibValue = 0;
  auto runOurs = [&]() { ours = crc32Of(data.data(), data.size()); };
  // crc32UpdateSliced returns the running register rather than the finished value, so it starts
  // from kCrcInitial and its result is complemented to compare with crc32Of and zlib's crc32(0,
  // ...).
  auto runSliced = [&]() { sliced = ~crc32UpdateSliced(kCrcInitial, data.data(), data.size()); };
  auto runZlib = [&]() { zlibValue = uint32_t(crc32(0, data.data(), uInt(data.size()))); };
  std::function<void()> ourRun = runOurs, slicedRun = runSliced, zlibRun = runZlib;
  double best[3];
  bestSecondsInTurns(settings, {&ourRun, &slicedRun, &zlibRun}, best);
  report("crc.vok_mbs", megabytesPerSecond(size, best[0]));
  report("crc.vok_sliced_mbs", megabytesPerSecond(size, best[1]));
  report("crc.zlib_mbs", megabytesPerSecond(size, best[2]));
  report("crc.carryless", cpuHasCarrylessMultiply() ? 1 : 0);
  // The values compared are those left by the last timed round, so the check needs no extra pass
  // over the data.
  if (ours != zlibValue || sliced != zlibValue) {
    std::fprintf(stderr, "CRC-32 values differ: %08x %08x %08x\n", ours, sliced, zlibValue);
    return false;
  }
  return true;
}

bool benchAes(const std::vector<uint8_t>& plain, const BenchSettings& settings) {
  // Only whole 16-byte blocks are used: a 100,003-byte corpus gives 100,000 bytes, and the tail is
  // left out of both the ciphertext and the comparison.
  const size_t size = plain.size() / 16 * 16;
  const uint8_t key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  const uint8_t iv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

  // Real ciphertext, so that every decryption must give the corpus back.
  std::vector<uint8_t> cipher(size + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int length = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, cipher.data(), &length, plain.data(), int(size));
  // The 16 spare bytes were room for EVP_EncryptUpdate; with padding off and whole blocks it
  // writes exactly size bytes, so the resize drops only the spare.
  cipher.resize(size);

  // Runs decrypt the buffer in place again and again (the speed does not
  // depend on the bytes); each path is first checked on the real ciphertext.
  std::vector<uint8_t> work(size);
  AesDecryptor decryptor;
  auto runOurs = [&]() {
    // Setting the key and IV on every run restarts the CBC chain, so each run decrypts from the
    // first block; kChunk is a multiple of 16, so every call gets whole blocks.
    decryptor.initCipher(kAesDecrypt, key, iv);
    for (size_t at = 0; at < size; at += kChunk)
      decryptor.decryptBlocks(work.data() + at, int(size - at < kChunk ? size - at : kChunk));
  };
  auto runOpenSsl = [&]() {
    // Re-initialising clears the state left by the encryption or the previous run; padding must be
    // turned off again, or OpenSSL would hold back the last block waiting for padding.
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int got = 0;
    for (size_t at = 0; at < size; at += kChunk)
      EVP_DecryptUpdate(ctx, work.data() + at, &got, work.data() + at, int(size - at < kChunk ? size - at : kChunk));
  };
  auto speed = [&](double seconds) { return megabytesPerSecond(double(size), seconds); };

  bool ok = true;
  // Each path starts from a fresh copy of the ciphertext, because runs decrypt in place and leave
  // work changed.
  auto check = [&](const char* what, auto run) {
    std::memcpy(work.data(), cipher.data(), size);
    run();
    if (std::memcmp(work.data(), plain.data(), size) != 0) {
      std::fprintf(stderr, "AES: %s decryption differs\n", what);
      ok = false;
    }
  };
  report("aes.hardware", cpuHasAesInstructions() ? 1 : 0);
  auto runTable = [&]() {
    allowCpuExtensions(false);
    runOurs();
    allowCpuExtensions(true);
  };
  check("our hardware", runOurs);
  check("our table", runTable);
  check("OpenSSL", runOpenSsl);
  std::function<void()> ourRun = runOurs, tableRun = runTable, openSslRun = runOpenSsl;
  double best[3];
  bestSecondsInTurns(settings, {&ourRun, &tableRun, &openSslRun}, best);
  report("aes.vok_ni_mbs", speed(best[0]));
  report("aes.vok_table_mbs", speed(best[1]));
  report("aes.openssl_mbs", speed(best[2]));
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

bool benchKeyDerivation(const BenchSettings& settings) {
  const char* password = "correct horse battery staple";
  const uint8_t salt[8] = {0x51, 0x3a, 0x07, 0xee, 0x90, 0x12, 0x6c, 0xd4};
  uint8_t key[16], iv[16];
  auto runOurs = [&]() { deriveKeyAndIv(password, salt, true, key, iv); };

  // The same loop with OpenSSL's SHA-1: the password as UTF-16LE and the
  // salt, then three counter bytes, 262,144 times; an IV byte every 16,384.
  uint8_t input[2 * 64 + 8];
  // Each password character becomes two bytes, its code and a zero; the 28-character password
  // fills 56 bytes, and the salt brings inputSize to 64 of the 136-byte buffer.
  size_t inputSize = 0;
  for (const char* p = password; *p; p++) {
    input[inputSize++] = uint8_t(*p);
    input[inputSize++] = 0;
  }
  std::memcpy(input + inputSize, salt, 8);
  inputSize += 8;
  uint8_t peerKey[16], peerIv[16];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  auto runOpenSsl = [&]() {
    SHA_CTX context;
    SHA1_Init(&context);
    const int kRounds = 0x40000;
    for (int i = 0; i < kRounds; i++) {
      SHA1_Update(&context, input, inputSize);
      const uint8_t counter[3] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
      SHA1_Update(&context, counter, 3);
      // At i = 0, 16384, ..., 245760 a copy of the context is finished so the running hash goes
      // on; its last byte becomes IV byte i / 16384, 0 to 15.
      if (i % (kRounds / 16) == 0) {
        SHA_CTX snapshot = context;
        uint8_t digest[20];
        SHA1_Final(digest, &snapshot);
        peerIv[i / (kRounds / 16)] = digest[19];
      }
    }
    uint8_t digest[20];
    SHA1_Final(digest, &context);
    // The key takes the state words least significant byte first.
    for (int w = 0; w < 4; w++)
      for (int b = 0; b < 4; b++) peerKey[4 * w + b] = digest[4 * w + 3 - b];
  };
#pragma GCC diagnostic pop
  BenchSettings few = settings;
  // One derivation is 262,144 hash rounds, so fewer and shorter runs suffice: at least three
  // rounds and, on average, half a second per contender.
  few.minRuns = 3;
  few.minSeconds = 0.5;
  auto runPortable = [&]() {
    allowCpuExtensions(false);
    runOurs();
    allowCpuExtensions(true);
  };
  std::function<void()> ourRun = runOurs, portableRun = runPortable, openSslRun = runOpenSsl;
  double best[3];
  bestSecondsInTurns(few, {&ourRun, &portableRun, &openSslRun}, best);
  report("kdf.vok_ms", 1000 * best[0]);
  report("kdf.sha_instructions", cpuHasShaInstructions() ? 1 : 0);
  report("kdf.vok_portable_ms", 1000 * best[1]);
  report("kdf.openssl_ms", 1000 * best[2]);
  // key and iv were last written by runPortable, the second contender of each round, so this
  // compares the portable path with the OpenSSL loop.
  if (std::memcmp(key, peerKey, 16) != 0 || std::memcmp(iv, peerIv, 16) != 0) {
    std::fprintf(stderr, "key derivation: OpenSSL loop gives another key or IV\n");
    return false;
  }
  return true;
}
