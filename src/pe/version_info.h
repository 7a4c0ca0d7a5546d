// The version resource of a program: the strings Explorer shows in the
// file's properties (product name, versions, company, copyright...) and the
// fixed file and product version numbers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pe/byte_view.h"

class VersionInfo {
 public:
  // Takes "KEY=VALUE" with one of the standard keys (any case; the value in
  // UTF-8). FileVersion and ProductVersion must be four numbers 0 to 65535
  // ("2.5.1.0"). False with the reason otherwise. A key given again replaces
  // the earlier value.
  bool add(const std::string& keyAndValue, std::string& error);
  bool empty() const { return strings_.empty(); }

  // The resource: the strings in U.S. English with Unicode text, and the
  // fixed versions from FileVersion and ProductVersion (each standing in for
  // the other when only one is given).
  Bytes resource() const;

  const std::vector<std::pair<std::string, std::string>>& strings() const { return strings_; }

 private:
  std::vector<std::pair<std::string, std::string>> strings_;
};

// "a.b.c.d" with each part 0 to 65535; false otherwise.
bool parseFourPartVersion(const std::string& text, uint16_t parts[4]);

// UTF-8 to UTF-16; false for text that is not UTF-8.
bool utf8ToUtf16(const std::string& text, std::u16string& out);
