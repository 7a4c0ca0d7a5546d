// The command line of a Setup or Presetup program: the installer's own
// switches appended, the program split from its parameters, the shell verb
// and the pause after a document was handed to its application.
#pragma once

// The command buffer; a script value this long or longer is not run.
const int kProgramCommandCapacity = 4096;
const int kProgramCommandLimit = 1014;

// Copies `value` into `command` (kProgramCommandCapacity characters) and
// appends the switch tail, with a space between them unless the tail begins
// with one. False (and `command` empty) when the value is too long to run.
bool buildProgramCommand(const char* value, const char* switchTail, char* command);

struct ProgramParts {
  // Where the program's name starts inside the command: after an opening
  // double quote, else at its first character.
  char* program;
  // Where the parameters start inside the command; null when there are none.
  char* parameters;
};

// Splits the command in place, scanning from its start: a double quote with
// a partner further on turns that partner into a space, which then ends the
// program; without a partner the whole command is the program. A space ends
// the program (it becomes its terminator); a character followed by "/"
// starts the parameters at the "/" without ending the program.
ProgramParts splitProgramCommand(char* command);

// "Install" for an ".inf" program, null (the default action) otherwise.
const char* programVerb(const char* program);

// How long to wait, in milliseconds, after a program that is not an ".exe"
// was started, so that the document's application can open the file before
// the installer goes on or removes the temporary folder; 0 for an ".exe".
int programPause(const char* program, bool tempMode, bool isPresetup);
