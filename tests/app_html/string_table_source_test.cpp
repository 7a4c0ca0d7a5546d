#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/installer.h"
#include "app/string_table_source.h"
#include "common/messages.h"
#include "frontend/message_table.h"
#include "support/temp_folder.h"

namespace {

// The installer stub, built next to this program: its string table holds
// the English messages.
std::string stubPath() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string path = self;
  return path.substr(0, path.find_last_of('\\') + 1) + "vok-sfx.exe";
}

class StringTable : public testing::Test {
 protected:
  void SetUp() override {
    stub_ = LoadLibraryExA(stubPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(stub_, nullptr) << stubPath();
    installer().instance = stub_;
  }
  void TearDown() override {
    installer().instance = nullptr;
    if (stub_ != nullptr) FreeLibrary(stub_);
  }

  std::string load(int id, int capacity) {
    std::string buffer(capacity, '#');
    StringTableSource source;
    source.loadString(id, &buffer[0], capacity);
    return buffer.c_str();
  }

  HMODULE stub_ = nullptr;
};

TEST_F(StringTable, MessagesOfTheStubModule) {
  for (int id : {static_cast<int>(kMsgError), 100, 133, 150, 155}) EXPECT_EQ(load(id, kMessageCapacity), builtInMessage(id)) << id;
  // Ids without a string give an empty text, also outside the 16-bit range.
  for (int id : {0, 99, 134, 149, 156, -1, 0x10000 + static_cast<int>(kMsgError)}) EXPECT_EQ(load(id, kMessageCapacity), "") << id;
  // The text is cut to the capacity, terminator included.
  EXPECT_EQ(load(kMsgError, 4), "Err");
}

TEST_F(StringTable, TranslatedThroughTheBlockInTheStubsFile) {
  // A copy of the stub with a messages block behind its image, as a
  // translator would place it before the archive.
  std::ifstream original(stubPath(), std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  char key[9];
  messageKey(kKindMessage, nullptr, "Error", key);
  image += "***messages***\r\n" + std::string(key) + "=\"Fehler\"\r\n";
  TempFolder folder;
  const std::string translated = folder.path("translated.exe");
  std::ofstream(translated, std::ios::binary) << image;

  MessageTable* table = loadInstallerMessages(translated.c_str());
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->hasBlock());
  EXPECT_FALSE(table->rightToLeft());
  EXPECT_STREQ(table->text(kMsgError), "Fehler");
  EXPECT_STREQ(table->text(kMsgClose), "Close");

  MessageTable* english = loadInstallerMessages(stubPath().c_str());
  ASSERT_NE(english, nullptr);
  EXPECT_FALSE(english->hasBlock());
  EXPECT_STREQ(english->text(kMsgError), "Error");
}

}  // namespace
