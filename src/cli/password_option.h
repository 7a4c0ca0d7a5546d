// The password on the command line, the same for every command: -pPASS or
// --password=PASS gives it; -p or --password alone asks for it on the
// terminal, or takes one line from standard input when that is not a
// terminal (a password piped in stays out of the process list).
#pragma once

#include <string>

#include "common/secrets.h"

// The reader keeps passwords of at most this many bytes.
const size_t kLongestPassword = 127;

struct PasswordOption {
  bool given = false;  // some form of -p appeared
  bool ask = false;    // -p or --password alone
  std::string value;
};

// 0: `argument` is no password option; 1: taken; -1: a bad password (empty
// or too long), with the message printed.
int parsePasswordOption(const std::string& argument, PasswordOption& option);

// For -p alone, fills `option.value`: asks on the terminal (twice when
// `confirm`, for a password that encrypts) or reads one line from standard
// input. False, with a message, when no password came.
bool obtainPassword(PasswordOption& option, bool confirm);

// Copies the password into `into` and wipes the option's own copy.
void takePassword(PasswordOption& option, std::string& into);

// A password in a string during a command's run: linked for fail()
// meanwhile (the string must not change), wiped and emptied when the run
// ends, however it ends.
class HeldPassword {
 public:
  explicit HeldPassword(std::string& text);
  ~HeldPassword();

  HeldPassword(const HeldPassword&) = delete;
  HeldPassword& operator=(const HeldPassword&) = delete;

 private:
  std::string& text_;
  ScopedSecret secret_;
};

// The hint added to "too many arguments" messages after -p alone, which
// takes no value from the next argument.
const char* passwordPlacementHint(const PasswordOption& option);
