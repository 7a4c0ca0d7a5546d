// A fresh folder per test under the system's temporary folder, and names in
// it in the forms the path code takes: 8-bit and 16-bit with "\" separators
// (the POSIX layer turns them into "/"), and std::filesystem paths for
// checking the results.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/types.h"

class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    base_ = std::filesystem::temp_directory_path() /
            ("vok-paths-" + std::to_string(std::hash<std::string>()(std::string(info->test_suite_name()) + "." +
                                                                      info->name())));
    removeAll();
    std::filesystem::create_directories(base_);
  }
  void TearDown() override { removeAll(); }

  // The 8-bit name of `relative` (written with "\") inside the folder.
  std::string at(const std::string& relative) const {
    std::string name = base_.string();
    if (!relative.empty()) name += "\\" + relative;
    return name;
  }
  // The 16-bit name of `relative` (UTF-16) inside the folder.
  std::u16string atW(const std::u16string& relative) const {
    std::u16string name = base_.u16string();
    if (!relative.empty()) name += u"\\" + relative;
    return name;
  }
  static const WideChar* units(const std::u16string& text) {
    return reinterpret_cast<const WideChar*>(text.c_str());
  }
  // The filesystem path of `relative` (written with "\").
  std::filesystem::path native(std::u16string relative) const {
    for (char16_t& c : relative)
      if (c == u'\\') c = u'/';
    return base_ / std::filesystem::path(relative);
  }
  std::filesystem::path native(const std::string& relative) const {
    return native(std::u16string(relative.begin(), relative.end()));
  }
  void writeFile(const std::string& relative, const std::string& contents) {
    std::ofstream(native(relative), std::ios::binary) << contents;
  }

  std::filesystem::path base_;

 private:
  void removeAll() {
    std::error_code error;
    // Read-only entries left by a test would stop the removal on Windows.
    std::filesystem::recursive_directory_iterator entry(base_, error), end;
    for (; !error && entry != end; entry.increment(error))
      std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(base_, error);
  }
};
