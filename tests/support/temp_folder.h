// A private folder under the system's temporary folder for one test, removed
// with everything in it when the test ends. Names in it come in the forms
// the code under test takes: 8-bit and 16-bit with "\" separators (the POSIX
// layer turns them into "/"), and std::filesystem paths for checking results.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/types.h"

class TempFolder {
 public:
  TempFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "none";
    // The working folder (the build folder under CTest) is part of the name,
    // so the same test run from two builds at once keeps to its own folder.
    std::error_code error;
    const std::string place = std::filesystem::current_path(error).string() + "|" + name;
    base_ = std::filesystem::temp_directory_path() /
            ("vok-" + std::to_string(std::hash<std::string>()(place)) + "-" + std::to_string(nextNumber(name)));
    removeAll();
    std::filesystem::create_directories(base_);
  }
  ~TempFolder() { removeAll(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path(const std::string& name) const { return (base_ / name).string(); }
  // Writes `bytes` to a file of the folder and returns its path.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string file = path(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::vector<uint8_t> read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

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
  void writeFile(const std::string& relative, const std::string& contents) const {
    std::ofstream(native(relative), std::ios::binary) << contents;
  }

 protected:
  std::filesystem::path base_;

 private:
  // Numbered from 0 within each test, so a death test's child process (which
  // runs the test again on Windows) finds the folders its parent checks.
  static int nextNumber(const std::string& test) {
    static std::string lastTest;
    static int number = 0;
    if (test != lastTest) {
      lastTest = test;
      number = 0;
    }
    return number++;
  }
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

// The folder as a test fixture, for tests that work in it throughout.
class TempFolderTest : public testing::Test, protected TempFolder {};
