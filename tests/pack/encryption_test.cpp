// Encrypted data and encrypted headers, opened again with the reader's
// cipher: what the writer encrypts must decrypt to the plain form the
// reader expects, with CRCs and positions as the block format lays down.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crypt/aes_decryptor.h"
#include "crypt/crc32.h"
#include "pack/archive_writer.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Reads a little-endian 16-bit field at `at`, with no bounds check, so `at + 1` must lie inside
// the vector.
uint16_t word(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

// The top byte is widened to uint32_t before the shift by 24, so a byte of 0x80 or more cannot
// shift into the sign bit of an int.
uint32_t dword(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A block's header CRC is the low 16 bits of the CRC-32 over the half-open range [from, to).
uint16_t crcOver(const Bytes& bytes, size_t from, size_t to) {
  return static_cast<uint16_t>(crc32Of(bytes.data() + from, to - from));
}

// Decrypts a copy with a fresh cipher on each call, so every call restarts at the first block.
// Each caller here passes a length of 0 or a multiple of 16. A null salt stands for an unsalted
// entry.
Bytes decrypt(const Bytes& cipherText, const char* password, const uint8_t* salt, bool preserveInput) {
  Bytes plain = cipherText;
  AesDecryptor cipher;
  cipher.deriveKey(password, salt, preserveInput, false);
  cipher.decryptBlocks(plain.data(), static_cast<int>(plain.size()));
  return plain;
}

const SaltBytes kSalt = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

TEST(Encryption, FileDataIsPaddedAndEncrypted) {
  struct Case {
    uint8_t unpackVersion;
    bool salted;
    std::string content;
    size_t packedSize;
  };
  // The packed size is the content rounded up to whole 16-byte blocks, for example 5 bytes to 16,
  // 17 to 32, and empty to 0. Version 36 decrypts with preserveInput set, and version 29 without
  // it.
  const Case cases[] = {
      {29, true, "hello", 16},
      {36, true, std::string(32, 'z'), 32},
      {29, false, std::string(17, 'q'), 32},
      {36, false, "", 0},
  };
  for (const Case& c : cases) {
    FileEntry entry = storedFile("secret.txt", c.content);
    entry.unpackVersion = c.unpackVersion;
    entry.password = "password";
    if (c.salted) entry.salt = kSalt;
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    size_t at = writer.file(entry);
    Bytes b(writer.bytes().begin() + at, writer.bytes().end());
    // The fields sit at fixed offsets: flags at 3, header size at 5, packed size at 7, unpacked
    // size at 11 and data CRC at 16.
    uint16_t flags = word(b, 3);
    uint16_t size = word(b, 5);
    EXPECT_EQ(flags, kFileEncrypted | (c.salted ? kFileSalt : 0)) << int(c.unpackVersion);
    EXPECT_EQ(dword(b, 7), c.packedSize);
    EXPECT_EQ(dword(b, 11), c.content.size());
    // The data CRC is taken over the plain content, not over the cipher text or its padding.
    EXPECT_EQ(dword(b, 16), crc32Of(c.content.data(), c.content.size()));
    ASSERT_EQ(b.size(), size + c.packedSize);
    Bytes area(b.begin() + size, b.end());
    Bytes plain = decrypt(area, "password", c.salted ? kSalt.data() : nullptr, c.unpackVersion >= 36);
    Bytes expected(c.content.begin(), c.content.end());
    // The plain form is the content with zero padding up to packedSize, for example "hello"
    // followed by 11 zero bytes.
    expected.resize(c.packedSize, 0);
    EXPECT_EQ(plain, expected) << int(c.unpackVersion);
    // Empty content skips this check, because both sides are then empty and would compare equal.
    if (!c.content.empty()) EXPECT_NE(area, expected);
  }
}

// Walks an archive with encrypted headers the way the reader steps through
// it: salt, header rounded up to whole cipher blocks, then the data area.
TEST(Encryption, HeadersAfterTheMainBlock) {
  struct Case {
    uint16_t mainFlags;
    uint8_t encryptionVersion;
    bool preserveInput;
  };
  // The version flag adds one byte to the main header, which is then 14 bytes instead of 13. Only
  // encryption version 36 sets preserveInput.
  const Case cases[] = {
      {kMainEncryptedHeaders | kMainEncryptionVersion, 36, true},
      {kMainEncryptedHeaders | kMainEncryptionVersion, 29, false},
      {kMainEncryptedHeaders, 0, false},
  };
  for (const Case& c : cases) {
    ArchiveWriter writer;
    writer.marker();
    MainEntry main;
    main.flags = c.mainFlags;
    main.encryptionVersion = c.encryptionVersion;
    // The password is set before the main block, and the main block itself stays plain (see the
    // check at 501).
    writer.setHeaderPassword("header", kSalt);
    writer.mainBlock(main);
    writer.comment("Title=x");
    writer.file(storedFile("a.txt", "hello"));
    EndEntry end;
    end.flags = kEndDataCrc;
    end.dataCrc = 0x01020304;
    writer.endBlock(end);
    const Bytes& out = writer.bytes();

    // The 7 marker bytes come first, then a main header of 13 or 14 bytes. The first encrypted
    // block starts right after it.
    size_t position = 7 + ((c.mainFlags & kMainEncryptionVersion) ? 14 : 13);
    EXPECT_EQ(word(out, 7), crcOver(out, 9, position));  // the main block stays plain
    const uint8_t expectedTypes[] = {kBlockSub, kBlockFile, kBlockEnd};
    const char* expectedData[] = {"Title=x", "hello", ""};
    for (int i = 0; i < 3; i++) {
      // Each encrypted block needs its 8 salt bytes plus at least one 16-byte cipher block.
      ASSERT_LE(position + 8 + 16, out.size());
      EXPECT_EQ(Bytes(out.begin() + position, out.begin() + position + 8), Bytes(kSalt.begin(), kSalt.end()));
      position += 8;
      // Only the first cipher block is decrypted here, to learn the header size at offset 5, the
      // way the reader does it. A header of 33 bytes then rounds up to 48.
      Bytes first = decrypt(Bytes(out.begin() + position, out.begin() + position + 16), "header", kSalt.data(),
                            c.preserveInput);
      uint16_t size = word(first, 5);
      size_t rounded = (size + 15) / 16 * 16;
      Bytes header = decrypt(Bytes(out.begin() + position, out.begin() + position + rounded), "header",
                             kSalt.data(), c.preserveInput);
      EXPECT_EQ(header[2], expectedTypes[i]) << i;
      EXPECT_EQ(word(header, 0), crcOver(header, 2, size)) << i;
      // Every byte between the header size and the rounded size must decrypt to zero.
      EXPECT_EQ(Bytes(header.begin() + size, header.end()), Bytes(rounded - size, 0)) << "fill bytes " << i;
      position += rounded;
      // The end block has no data area, and its dword at 7 holds the data CRC instead.
      size_t dataLength = header[2] == kBlockEnd ? 0 : dword(header, 7);
      EXPECT_EQ(std::string(out.begin() + position, out.begin() + position + dataLength), expectedData[i]);
      position += dataLength;
      if (header[2] == kBlockEnd) EXPECT_EQ(dword(header, 7), 0x01020304u);
    }
    // Once the three blocks are walked, no byte of the archive is left over.
    EXPECT_EQ(position, out.size());
  }
}

TEST(Encryption, WrongCrcOverrideIsWrittenInsideTheCipherText) {
  ArchiveWriter writer;
  writer.marker();
  MainEntry main;
  main.flags = kMainEncryptedHeaders;
  writer.setHeaderPassword("header", kSalt);
  writer.mainBlock(main);
  EndEntry end;
  end.flags = kEndForgiveZeroTail;
  end.overrides.crc = 0xBEEF;
  size_t at = writer.endBlock(end);
  const Bytes& out = writer.bytes();
  // The end block alone writes 8 salt bytes and a single 16-byte cipher block.
  ASSERT_EQ(out.size(), at + 8 + 16);
  Bytes header = decrypt(Bytes(out.begin() + at + 8, out.end()), "header", kSalt.data(), false);
  // The forced CRC of 0xBEEF shows up only after decryption, which proves the override sits inside
  // the cipher text.
  EXPECT_EQ(word(header, 0), 0xBEEF);
  EXPECT_EQ(word(header, 3), kEndForgiveZeroTail);
}

}  // namespace
