// A fresh destination folder under the system's temporary folder that is the
// current directory while a test runs, as it is when the installer's script
// actions run; removed with everything in it afterwards.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/installer.h"
#include "frontend/sfx_session.h"

class DestinationFolder {
 public:
  DestinationFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::string(temp) + "vok-actions-" + std::to_string(GetCurrentProcessId()) + "-" +
            (test != nullptr ? test->name() : "none");
    std::filesystem::remove_all(path_, ignored_);
    std::filesystem::create_directories(path_);
    GetCurrentDirectoryA(MAX_PATH, previous_);
    SetCurrentDirectoryA(path_.c_str());
    resetSession(installer().session);
  }
  ~DestinationFolder() {
    SetCurrentDirectoryA(previous_);
    // Wine's shell may hold the folder a moment after a link to a file in it
    // was saved.
    for (int i = 0; i < 20; i++) {
      std::filesystem::remove_all(path_, ignored_);
      if (!std::filesystem::exists(path_, ignored_)) break;
      Sleep(100);
    }
    resetSession(installer().session);
  }
  DestinationFolder(const DestinationFolder&) = delete;
  DestinationFolder& operator=(const DestinationFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string path(const std::string& name) const { return path_ + "\\" + name; }
  bool exists(const std::string& name) const { return GetFileAttributesA(path(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  // A file with `text` in it; folders on its way are made.
  void write(const std::string& name, const std::string& text = "x") const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  char previous_[MAX_PATH];
  std::error_code ignored_;
};
