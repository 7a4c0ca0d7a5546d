// A destination folder made current for the test, deep inside the test's
// own temporary folder, so that anything written outside it (an archived
// name climbing up, a rename answer, a stream name) shows up as an extra
// entry. Archives go into a sibling folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.h"

class DestinationTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    destination_ = base_ / "out" / "a" / "b" / "dest";
    archives_ = base_ / "archives";
    std::filesystem::create_directories(destination_);
    std::filesystem::create_directories(archives_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(destination_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    TempFolderTest::TearDown();
  }

  // Empties the destination folder (it stays the current folder).
  void clearDestination() {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination_, error))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, error);
    for (const auto& entry : std::filesystem::directory_iterator(destination_, error))
      std::filesystem::remove_all(entry.path(), error);
  }

  // A path inside the destination, written with "/" or "\".
  std::filesystem::path inDest(std::string relative) const {
    for (char& c : relative)
      if (c == '\\') c = '/';
    return destination_ / std::filesystem::u8path(relative);
  }
  std::filesystem::path inDest(std::u16string relative) const {
    for (char16_t& c : relative)
      if (c == u'\\') c = u'/';
    return destination_ / std::filesystem::path(relative);
  }
  void writeDest(const std::string& relative, const std::string& contents) {
    std::ofstream(inDest(relative), std::ios::binary) << contents;
  }
  static std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string destContents(const std::string& relative) const { return contentsOf(inDest(relative)); }

  // The archive file `name` in the archives folder, as an 8-bit path.
  std::string archivePath(const std::string& name) const { return (archives_ / name).string(); }
  void writeArchive(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(archives_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Every entry of the test folder that lies neither in the destination nor
  // in the archives folder, nor on the way to the destination.
  std::vector<std::string> strayEntries() const {
    std::vector<std::string> stray;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base_, error)) {
      const std::filesystem::path path = entry.path();
      if (isWithin(path, destination_) || isWithin(path, archives_) || isWithin(destination_, path)) continue;
      stray.push_back(path.string());
    }
    // The test folder's parent must not have gained anything named like the
    // test's hostile names either; those checks are in the tests.
    return stray;
  }
  // Every entry under the destination, relative, with "/" separators,
  // folders marked with a trailing "/".
  std::vector<std::string> destEntries() const {
    std::vector<std::string> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination_, error)) {
      std::string relative = std::filesystem::relative(entry.path(), destination_).generic_u8string();
      if (entry.is_directory()) relative += "/";
      entries.push_back(relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  std::filesystem::path destination_;
  std::filesystem::path archives_;

 private:
  static bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
      if (p == path.end() || *p != *f) return false;
    return true;
  }

  std::filesystem::path previous_;
};
