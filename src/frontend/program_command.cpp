/*
 * Builds the command that a script's Setup or Presetup line runs, then takes that command apart in
 * place. buildProgramCommand fills the caller's buffer. splitProgramCommand writes terminators
 * into the same buffer and returns pointers into it. programVerb and programPause look only at the
 * program's extension.
 */
#include "frontend/program_command.h"

#include "common/path_names.h"
#include "common/strings.h"

bool buildProgramCommand(const char* value, const char* switchTail, char* command) {
  command[0] = 0;
  const int length = textLength(value);
  if (length >= kProgramCommandLimit) return false;
  copyText(command, value);
  if (switchTail[0] != 0) {
    // The tail holds less than a path buffer, so the whole command still
    // fits; the bound only keeps that true if the limits ever change.
    if (switchTail[0] != ' ') appendTextMax(command, " ", kProgramCommandCapacity);
    appendTextMax(command, switchTail, kProgramCommandCapacity);
  }
  return true;
}

ProgramParts splitProgramCommand(char* command) {
  ProgramParts parts;
  // Example: "C:\a b\x.exe" /s. The program starts after the opening quote, and the closing quote
  // becomes a space. The loop jumps to that space and ends the program there, so the parameters
  // are "/s".
  parts.program = command[0] == '"' ? command + 1 : command;
  parts.parameters = nullptr;
  for (char* p = command; *p != 0;) {
    if (*p == '"') {
      char* partner = const_cast<char*>(findText(p + 1, '"'));
      if (partner == nullptr) break;
      *partner = ' ';
      p = partner;
      continue;
    }
    if (*p == ' ') {
      *p = 0;
      parts.parameters = p + 1;
      break;
    }
    // In "setup.exe/s" the parameters start at "/s". Nothing is terminated, so the program text
    // still runs to the end of the command.
    if (p[1] == '/') {
      parts.parameters = p + 1;
      break;
    }
    p++;
  }
  return parts;
}

const char* programVerb(const char* program) { return hasExtension(program, "inf") ? "Install" : nullptr; }

int programPause(const char* program, bool tempMode, bool isPresetup) {
  if (hasExtension(program, "exe")) return 0;
  if (isPresetup) return 200;
  return tempMode ? 7000 : 1000;
}
