/*
 * Tests loadSystemLibrary: after restrictLibrarySearch, a bare name loads the copy in the system
 * folder. A null or empty name, any name with a path or drive part, and a library that is not
 * present all give null.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/system_library.h"

namespace {

// System paths are ASCII; Windows compares them without regard to case.
std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

TEST(SystemLibrary, LoadsFromTheSystemFolder) {
  restrictLibrarySearch();
  for (const char* name : {"riched20.dll", "riched32.dll", "shlwapi.dll"}) {
    HMODULE module = loadSystemLibrary(name);
    ASSERT_NE(module, nullptr) << name;
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
    char folder[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(folder, MAX_PATH), 0u);
    // The module path must be exactly the system folder plus the name, compared without regard to
    // case.
    EXPECT_EQ(lowerCase(path), lowerCase(std::string(folder) + "\\" + name));
  }
}

TEST(SystemLibrary, OnlyBareNamesOfPresentLibraries) {
  const char* const refused[] = {
      "",
      ".\\riched20.dll",
      "..\\riched20.dll",
      "C:\\Windows\\System32\\riched20.dll",
      "system32/riched20.dll",
      "C:riched20.dll",
      "vok-no-such-library.dll",
  };
  EXPECT_EQ(loadSystemLibrary(nullptr), nullptr);
  for (const char* name : refused) EXPECT_EQ(loadSystemLibrary(name), nullptr) << name;
}

}  // namespace
