// Archives whose headers after the main block are encrypted.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/archive_reader.h"
#include "crypt/aes_decryptor.h"
#include "crypt/crc32.h"
#include "pack/padded_cipher.h"
#include "reader_fixture.h"

namespace {

using EncryptedHeadersTest = ReaderTest;

// A fixed salt keeps the derived keys the same on every run and lets tests compare the salt the
// reader records.
const SaltBytes kSalt = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Everything after the main block is written once the header password is set; version 0 leaves the
// encryption version flag off.
std::vector<uint8_t> encryptedArchive(const std::string& password, int encryptionVersion = 0) {
  ArchiveWriter writer;
  writer.marker();
  MainEntry main;
  main.flags = kMainEncryptedHeaders;
  if (encryptionVersion != 0) {
    main.flags |= kMainEncryptionVersion;
    main.encryptionVersion = static_cast<uint8_t>(encryptionVersion);
  }
  writer.setHeaderPassword(password, kSalt);
  writer.mainBlock(main);
  writer.comment("Path=Demo\n");
  writer.file(storedFile("first.txt", "one"));
  FileEntry second = storedFile("second/file.txt", "two two");
  second.modified = TimeGroup{true, false, 2, 0x345600, 0};
  writer.file(second);
  writer.endBlock();
  return writer.bytes();
}

// Walks blocks until readBlock returns 0, skipping each, so every encrypted header must decrypt in
// turn.
std::vector<std::string> fileNames(ArchiveReader& reader) {
  std::vector<std::string> names;
  while (reader.readBlock() != 0) {
    if (reader.blockType == kBlockFile) names.push_back(reader.fileBlock.fileName);
    reader.skipBlock();
  }
  return names;
}

// The second name is expected with a backslash although it was written with a slash.
const std::vector<std::string> kNames = {"first.txt", "second\\file.txt"};

TEST_F(EncryptedHeadersTest, AGivenPasswordOpensEveryHeader) {
  ExtractOptions options;
  std::strcpy(options.password, "secret");
  auto reader = open(encryptedArchive("secret"), &options);
  EXPECT_TRUE(reader->encryptedHeaders);
  EXPECT_TRUE(reader->hasComment);
  EXPECT_EQ(fileNames(*reader), kNames);
  EXPECT_EQ(reader->endBlock.type, kBlockEnd);
  EXPECT_EQ(ui.passwordQuestions, 0);
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(errorState().code(), kExitSuccess);
}

TEST_F(EncryptedHeadersTest, EachHeaderStartsAfterItsSaltAndWholeCipherBlocks) {
  ExtractOptions options;
  std::strcpy(options.password, "secret");
  auto reader = open(encryptedArchive("secret"), &options);
  ASSERT_NE(reader->readBlock(), 0);
  ASSERT_EQ(reader->blockType, kBlockSub);
  // Headers are padded to whole 16-byte blocks: a size of 20 becomes (20 + 15) / 16 * 16 = 32,
  // after 8 salt bytes.
  const int64_t padded = (reader->subBlock.size + 15) / 16 * 16;
  EXPECT_EQ(reader->nextBlockStart, reader->blockStart + 8 + padded + reader->subBlock.fullPackedSize);
  EXPECT_EQ(std::memcmp(reader->headerSalt, kSalt.data(), 8), 0);
}

TEST_F(EncryptedHeadersTest, ThePasswordIsAskedOnceAndKept) {
  ui.password = "typed in";
  // No options are passed, so the typed password lands in the reader's own options and serves
  // every later header.
  auto reader = open(encryptedArchive("typed in"));
  EXPECT_EQ(fileNames(*reader), kNames);
  EXPECT_EQ(ui.passwordQuestions, 1);
  EXPECT_STREQ(reader->options->password, "typed in");
  EXPECT_EQ(reader->options, &reader->ownOptions);
}

TEST_F(EncryptedHeadersTest, TheNewKeyVariantFollowsTheEncryptionVersion) {
  // With a salt, passwords of 29 characters or more give different keys in
  // the two variants.
  const std::string password(40, 'p');
  // Both encryption versions must read back with the same 40-character password.
  for (int version : {20, 36}) {
    SCOPED_TRACE(version);
    ExtractOptions options;
    std::strcpy(options.password, password.c_str());
    auto reader = open(encryptedArchive(password, version), &options);
    EXPECT_EQ(fileNames(*reader), kNames);
  }
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(EncryptedHeadersTest, AWrongPasswordClosesTheArchive) {
  ExtractOptions options;
  std::strcpy(options.password, "wrong");
  const std::string path = save(encryptedArchive("secret"));
  ArchiveReader reader(&options);
  // Recognition itself reads the first encrypted header.
  EXPECT_TRUE(reader.openArchive(path.c_str(), nullptr));
  // One message names the file, the error code becomes damaged, and the archive is closed.
  EXPECT_EQ(ui.errors, std::vector<std::string>{"CRC failed in the encrypted file " + path + " (wrong password ?)"});
  EXPECT_EQ(errorState().code(), kExitDamaged);
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_FALSE(reader.isOpen());
  // A closed archive has nothing more to give.
  EXPECT_EQ(reader.readBlock(), 0);
  reader.skipBlock();
  DynArray<uint8_t> comment;
  EXPECT_FALSE(reader.readComment(comment));
  EXPECT_FALSE(reader.recognize(false));
  // The calls on the closed archive add no further messages.
  EXPECT_EQ(ui.errors.size(), 1u);
}

TEST_F(EncryptedHeadersTest, ASaltCutShortEndsTheWalkSilently) {
  std::vector<uint8_t> bytes = encryptedArchive("secret");
  // The first encrypted header begins at 20; keeping 5 of its 8 salt bytes makes readBlock return
  // 0 with no message.
  bytes.resize(20 + 5);
  ExtractOptions options;
  std::strcpy(options.password, "secret");
  auto reader = open(bytes, &options);
  EXPECT_EQ(reader->readBlock(), 0);
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(errorState().code(), kExitSuccess);
}

TEST_F(EncryptedHeadersTest, ARefusedPasswordIsAUserBreak) {
  const std::string path = save(encryptedArchive("secret"));
  EXPECT_EXIT(
      {
        ui.password.clear();
        ArchiveReader reader;
        reader.openArchive(path.c_str(), nullptr);
      },
      testing::ExitedWithCode(kExitUserBreak), "");
  EXPECT_EXIT(
      {
        setFrontEnd(nullptr);
        ArchiveReader reader;
        reader.openArchive(path.c_str(), nullptr);
      },
      testing::ExitedWithCode(kExitUserBreak), "");
}

// An end block with flag 0x0004 whose CRC does not match is forgiven when
// the seven bytes before the file position (the end of its last cipher
// block) are zero. The block spans two cipher blocks: the first is the
// encrypted head, the second is chosen as it stands, so its tail can be
// zero; what it decrypts to is not parsed.
class ZeroTailTest : public EncryptedHeadersTest {
 protected:
  // The head gives type, flag and a size of 32 at bytes 2, 3 and 5; only the first cipher block is
  // encrypted.
  std::vector<uint8_t> archiveEndingIn(bool zeroTail, bool forgiveFlag) {
    std::vector<uint8_t> head(16, 0);
    head[2] = kBlockEnd;
    head[3] = forgiveFlag ? kEndForgiveZeroTail : 0;
    head[5] = 32;  // size: both cipher blocks
    std::vector<uint8_t> cipher = encryptPadded("secret", &kSalt, false, head);
    // The second block is filled as it stands: all zero or all one, except byte 16, so the tail
    // decides the case.
    cipher.resize(32, zeroTail ? 0 : 1);
    cipher[16] = 0xA5;

    // The CRC field (0) must not match by chance.
    std::vector<uint8_t> plain = cipher;
    AesDecryptor keys;
    keys.deriveKey("secret", kSalt.data(), false, false);
    keys.decryptBlocks(plain.data(), 32);
    EXPECT_NE(static_cast<uint16_t>(crc32Of(plain.data() + 2, 30)), 0);

    ArchiveWriter writer;
    writer.marker();
    MainEntry main;
    main.flags = kMainEncryptedHeaders;
    writer.setHeaderPassword("secret", kSalt);
    writer.mainBlock(main);
    std::vector<uint8_t> bytes = writer.bytes();
    // The end block is appended by hand: salt first, then the two cipher blocks.
    bytes.insert(bytes.end(), kSalt.begin(), kSalt.end());
    bytes.insert(bytes.end(), cipher.begin(), cipher.end());
    return bytes;
  }
};

TEST_F(ZeroTailTest, ForgivesOnlyAFlaggedEndBlockEndingInZeros) {
  struct Case {
    bool zeroTail;
    bool forgiveFlag;
    bool accepted;
  };
  // Only the flag with a zero tail is accepted; either alone fails.
  const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zeroTail << c.forgiveFlag);
    ui.errors.clear();
    errorState().reset();
    ExtractOptions options;
    std::strcpy(options.password, "secret");
    ArchiveReader reader(&options);
    const std::string path = save(archiveEndingIn(c.zeroTail, c.forgiveFlag));
    ASSERT_TRUE(reader.open(path.c_str(), nullptr, false, false));
    ASSERT_TRUE(reader.recognize(false));
    if (c.accepted) {
      // Accepted, readBlock returns 32 and the position is 20 + 8 + 32 = 60.
      EXPECT_EQ(reader.readBlock(), 32);
      EXPECT_EQ(reader.blockType, kBlockEnd);
      EXPECT_EQ(reader.tell(), 20 + 8 + 32);
      EXPECT_EQ(reader.nextBlockStart, 20 + 8 + 32);
      EXPECT_TRUE(ui.errors.empty());
    } else {
      // Refused, the archive is closed with one message and the damaged code.
      EXPECT_FALSE(reader.isOpen());
      EXPECT_EQ(ui.errors.size(), 1u);
      EXPECT_EQ(errorState().code(), kExitDamaged);
    }
  }
}

}  // namespace
