// The program that stands in for Setup and Presetup (tests/support/
// record_command.cpp), built next to the test program.
#pragma once

#include <windows.h>

#include <string>

inline std::string recorderProgram() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string path = self;
  return path.substr(0, path.find_last_of('\\') + 1) + "vok_record_command.exe";
}
