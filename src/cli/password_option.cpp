/*
 * Parses -p in its three forms and fills in an asked-for password from the terminal or standard
 * input. It checks that the password is neither empty nor longer than kLongestPassword.
 * takePassword and HeldPassword overwrite a string's bytes before emptying it.
 */
#include "cli/password_option.h"

#include <cstdio>

#include "cli/cli_front_end.h"
#include "cli/commands.h"
#include "common/memory.h"

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool acceptable(const std::string& password, const char* origin) {
  if (password.empty()) {
    complain("%s: the password is empty (give -p alone to be asked for it)", origin);
    return false;
  }
  if (password.size() > kLongestPassword) {
    complain("the password is longer than %zu bytes", kLongestPassword);
    return false;
  }
  return true;
}

bool askOnTerminal(const char* prompt, std::string& answer) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  // The hidden read ends the line itself.
  return readTerminalLine(answer, true);
}

}  // namespace

int parsePasswordOption(const std::string& argument, PasswordOption& option) {
  if (argument == "-p" || argument == "--password") {
    // A bare -p drops any value from an earlier -pPASS: the last form given wins.
    option.given = option.ask = true;
    option.value.clear();
    return 1;
  }
  const bool shortForm = startsWith(argument, "-p") && !startsWith(argument, "--");
  if (!shortForm && !startsWith(argument, "--password=")) return 0;
  option.given = true;
  option.ask = false;
  // 11 is the length of "--password="; "-pabc" gives "abc".
  option.value = argument.substr(shortForm ? 2 : 11);
  return acceptable(option.value, argument.c_str()) ? 1 : -1;
}

bool obtainPassword(PasswordOption& option, bool confirm) {
  if (!option.ask) return true;
  std::string& password = option.value;
  if (haveTerminal()) {
    // A failed terminal read counts as no password and is reported below.
    if (!askOnTerminal("Password: ", password)) password.clear();
    if (confirm && !password.empty()) {
      std::string again;
      if (!askOnTerminal("Repeat the password: ", again) || again != password) {
        complain("the two passwords differ");
        password.clear();
        return false;
      }
    }
  } else if (!readTerminalLine(password, false)) {
    password.clear();
  }
  // A line ended by CR LF leaves its CR behind, which is not part of the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    complain(
        "no password given: -p alone asks on a terminal or reads one line from standard input; "
        "give it as -pPASS or --password=PASS");
    return false;
  }
  return acceptable(password, "-p");
}

const char* passwordPlacementHint(const PasswordOption& option) {
  return option.ask ? " (-p takes no separate value: write the password right after it, -pPASS)" : "";
}

namespace {

void wipeText(std::string& text) {
  // clear() alone would leave the bytes in the buffer, so they are overwritten first.
  if (!text.empty()) wipeMemory(&text[0], text.size());
  text.clear();
}

}  // namespace

void takePassword(PasswordOption& option, std::string& into) {
  into = option.value;
  wipeText(option.value);
}

// The secret points into the string's own buffer, which is why the string must not change while it
// is held.
HeldPassword::HeldPassword(std::string& text) : text_(text), secret_(&text[0], text.size()) {}

HeldPassword::~HeldPassword() { wipeText(text_); }
