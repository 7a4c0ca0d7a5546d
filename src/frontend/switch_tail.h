// The installer's command line: the switches after the program name, which
// are passed on to the Setup and Presetup programs, and the silent switch.
#pragma once

// Copies the switch tail of `commandLine` into `switchTail` (kPathCapacity
// characters; longer tails are cut) and returns whether it holds the silent
// switch. The tail starts at the first space or slash after the program name
// (a quoted name ends at its closing quote); a tail of nothing but spaces is
// emptied.
bool parseSwitchTail(const char* commandLine, char* switchTail);
// Whether a switch tail holds the silent switch: "/s" anywhere, or "-s" at
// the start or after a space, in either case and followed by a space or the
// end, and not inside double quotes.
bool hasSilentSwitch(const char* switchTail);
