// Packed files through the decoder: plain and solid archives, entries of a
// solid stream that are not written but still decoded, unknown methods,
// encrypted files and encrypted headers.
#include <gtest/gtest.h>

#include <algorithm>

#include "crypt/derived_key_cache.h"
#include "extractor_fixture.h"
#include "pack/lz_compressor.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

namespace {

using ExtractPacked = ExtractorTest;

const uint8_t kMethodNormal = 0x33;

std::vector<uint8_t> sampleData(int seed, size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (size_t i = 0; i < size; i++) {
    state = state * 1103515245u + 12345u;
    // Repetitive text with some noise, so that matches reach back into
    // earlier files of a solid stream.
    data[i] = (i % 64 < 48) ? static_cast<uint8_t>("solid streams share their window "[i % 32]) : static_cast<uint8_t>(state >> 24);
  }
  return data;
}

struct PackedItem {
  std::string name;
  std::vector<uint8_t> data;
};

// Files packed with the LZ method; in a solid archive each file after the
// first continues the stream of the one before.
std::vector<uint8_t> packedArchive(const std::vector<PackedItem>& items, bool solid, const std::string& password = "") {
  ArchiveWriter writer;
  writer.marker();
  MainEntry main;
  if (solid) main.flags = kMainSolid;
  writer.mainBlock(main);
  LzCompressor compressor;
  bool first = true;
  for (const PackedItem& item : items) {
    FileEntry entry;
    entry.name = item.name;
    entry.data = item.data;
    entry.method = kMethodNormal;
    entry.packedData = compressor.packFile(item.data, solid && !first);
    if (solid && !first) entry.flags |= kFileSolid;
    entry.password = password;
    writer.file(entry);
    first = false;
  }
  writer.endBlock();
  return writer.bytes();
}

TEST_F(ExtractPacked, PlainAndSolidArchives) {
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    clearDestination();
    const std::vector<PackedItem> items = {
        {"one.bin", sampleData(1, 70000)}, {"two.bin", sampleData(2, 5000)}, {"three.bin", sampleData(1, 70000)}};
    EXPECT_EQ(extractBytes(packedArchive(items, solid)), 0);
    for (const PackedItem& item : items) EXPECT_EQ(destContents(item.name), std::string(item.data.begin(), item.data.end()));
    EXPECT_TRUE(ui.errors.empty());
  }
}

TEST_F(ExtractPacked, SolidStreamStaysInStepPastEntriesNotWritten) {
  // The first file cannot be created (a folder stands under its name and
  // the user agrees to replace it), the second is the installer's own and
  // never selected: both are decoded without output, and the third decodes.
  fs::create_directories(inDest("blocked.bin"));
  writeDest("blocked.bin/keep", "keep");
  ui.replaceAnswer = kReplaceYes;
  const std::vector<PackedItem> items = {{"blocked.bin", sampleData(3, 40000)},
                                         {"__vok_setup.bin", sampleData(4, 30000)},
                                         {"after.bin", sampleData(3, 50000)}};
  EXPECT_EQ(extractBytes(packedArchive(items, true)), kExitCannotCreate);
  EXPECT_EQ(destContents("after.bin"), std::string(items[2].data.begin(), items[2].data.end()));
  EXPECT_EQ(destContents("blocked.bin/keep"), "keep");
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"after.bin", "blocked.bin/", "blocked.bin/keep"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Cannot create blocked.bin"}));
  EXPECT_EQ(ui.startedFiles, (std::vector<std::string>{"blocked.bin", "skip __vok_setup.bin", "after.bin"}));
  EXPECT_EQ(extractedCount, 1);
}

TEST_F(ExtractPacked, UnknownMethodIsAWarningAndTheFileIsNotWritten) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  FileEntry old = storedFile("old.bin", "x");
  old.method = kMethodNormal;
  old.unpackVersion = 20;
  writer.file(old);
  FileEntry storedOld = storedFile("stored.txt", "stored");
  storedOld.unpackVersion = 15;
  writer.file(storedOld);
  writer.endBlock();
  EXPECT_EQ(extractBytes(writer.bytes()), kExitWarning);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"stored.txt"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Unknown method in old.bin"}));
}

TEST_F(ExtractPacked, EncryptedFilesWithTheRightAndAWrongPassword) {
  const std::vector<PackedItem> items = {{"secret1.bin", sampleData(5, 3000)}, {"secret2.bin", sampleData(6, 20)}};
  const std::vector<uint8_t> archive = packedArchive(items, false, "right");
  // Given in advance.
  EXPECT_EQ(extractBytes(archive, "right"), 0);
  EXPECT_EQ(destContents("secret2.bin"), std::string(items[1].data.begin(), items[1].data.end()));
  EXPECT_EQ(ui.passwordQuestions, 0);

  // Asked once, then used for every file.
  clearDestination();
  ui = ExtractFrontEnd();
  ui.password = "right";
  EXPECT_EQ(extractBytes(archive), 0);
  EXPECT_EQ(ui.passwordQuestions, 1);
  EXPECT_EQ(destEntries().size(), 2u);

  // Wrong: every file fails its check and is deleted.
  clearDestination();
  ui = ExtractFrontEnd();
  ui.password = "wrong";
  EXPECT_EQ(extractBytes(archive), kExitDamaged);
  EXPECT_TRUE(destEntries().empty());
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"CRC failed in the encrypted file secret1.bin (wrong password ?)",
                                                 "CRC failed in the encrypted file secret2.bin (wrong password ?)"}));
  EXPECT_EQ(ui.passwordQuestions, 1);

  // No password at all: the walk ends with the line counted twice.
  clearDestination();
  ui = ExtractFrontEnd();
  EXPECT_EQ(extractBytes(archive), kExitWarning);
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Wrong password for secret1.bin"}));
  EXPECT_EQ(ui.errorCount, 2);
  EXPECT_TRUE(destEntries().empty());
}

TEST_F(ExtractPacked, StoredEncryptedFilesOfBothKeySchemes) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  for (int version : {29, 36}) {
    FileEntry entry = storedFile("v" + std::to_string(version) + ".txt", "stored and encrypted, version " +
                                                                            std::to_string(version));
    entry.unpackVersion = static_cast<uint8_t>(version);
    entry.password = "pw";
    entry.salt = SaltBytes{1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(version)};
    writer.file(entry);
  }
  writer.endBlock();
  EXPECT_EQ(extractBytes(writer.bytes(), "pw"), 0);
  EXPECT_EQ(destContents("v29.txt"), "stored and encrypted, version 29");
  EXPECT_EQ(destContents("v36.txt"), "stored and encrypted, version 36");
}

TEST_F(ExtractPacked, EncryptedHeaders) {
  ArchiveWriter writer;
  writer.marker();
  MainEntry main;
  main.flags = kMainEncryptedHeaders | kMainEncryptionVersion;
  main.encryptionVersion = 36;
  writer.mainBlock(main);
  writer.setHeaderPassword("hp", SaltBytes{9, 8, 7, 6, 5, 4, 3, 2});
  FileEntry entry = storedFile("hidden name.txt", "behind encrypted headers");
  entry.unpackVersion = 36;
  entry.password = "hp";
  writer.file(entry);
  writer.endBlock();
  const std::vector<uint8_t> archive = writer.bytes();

  // The password typed for the headers also opens the file.
  ui.password = "hp";
  EXPECT_EQ(extractBytes(archive), 0);
  EXPECT_EQ(destContents("hidden name.txt"), "behind encrypted headers");
  EXPECT_EQ(ui.passwordQuestions, 1);

  clearDestination();
  ui = ExtractFrontEnd();
  ui.password = "nope";
  EXPECT_EQ(extractBytes(archive), kExitDamaged);
  EXPECT_TRUE(destEntries().empty());
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_NE(ui.errors[0].find("(wrong password ?)"), std::string::npos);
}

// The keys derived from a password do not outlive the extraction run.
TEST_F(ExtractPacked, DerivedKeysAreWipedWhenTheRunEnds) {
  const std::vector<PackedItem> items = {{"secret.bin", sampleData(7, 100)}};
  EXPECT_EQ(extractBytes(packedArchive(items, false, "right"), "right"), 0);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&derivedKeyCache);
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(derivedKeyCache), [](uint8_t b) { return b == 0; }));
}

// A run that ends through fail() (here a Cancel at the replace prompt)
// never returns to the owners of the password and the keys: by the time
// the front end shows its last window they are wiped all the same.
class KeyCheckingFrontEnd : public ExtractFrontEnd {
 public:
  char* typedPassword = nullptr;
  bool askPassword(int purpose, const char* fileName, char* out, int capacity) override {
    typedPassword = out;
    return ExtractFrontEnd::askPassword(purpose, fileName, out, capacity);
  }
  void finishAndWait() override {
    const uint8_t* cache = reinterpret_cast<const uint8_t*>(&derivedKeyCache);
    const bool cacheWiped = std::all_of(cache, cache + sizeof(derivedKeyCache), [](uint8_t b) { return b == 0; });
    const bool typedWiped =
        typedPassword != nullptr && std::all_of(typedPassword, typedPassword + kPasswordCapacity, [](char c) { return c == 0; });
    std::fprintf(stderr, "keys %s, typed password %s\n", cacheWiped ? "wiped" : "kept", typedWiped ? "wiped" : "kept");
  }
};

TEST_F(ExtractPacked, PasswordsAndKeysAreWipedWhenTheRunFails) {
  writeArchive("test.vok", packedArchive({{"first.bin", sampleData(3, 100)}, {"second.bin", sampleData(4, 100)}},
                                         false, "right"));
  writeDest("second.bin", "already here");
  EXPECT_EXIT(
      {
        KeyCheckingFrontEnd checking;
        checking.password = "right";
        checking.replaceAnswer = kReplaceCancel;
        ExtractOptions options;
        options.fileMasks.add("*");
        options.archiveNames.add(archivePath("test.vok").c_str());
        ScopedFrontEnd scoped(&checking);
        Extractor extractor;
        extractor.run(options);
      },
      testing::ExitedWithCode(kExitUserBreak), "keys wiped, typed password wiped");
}

}  // namespace
