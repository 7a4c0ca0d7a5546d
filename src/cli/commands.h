// The commands of the vok tool. Each takes the arguments after its name and
// returns the process exit code.
#pragma once

#include <string>
#include <vector>

typedef std::vector<std::string> Arguments;

int listCommand(const Arguments& arguments);
int addCommand(const Arguments& arguments);
int sfxCommand(const Arguments& arguments);

// Prints a line to standard error, prefixed with the tool's name.
void complain(const char* format, ...);
