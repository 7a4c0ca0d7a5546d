// Names of the volumes of a split archive. The new scheme counts inside the
// name (name.part1.vok, name.part2.vok); the old one counts in the extension
// (name.vok, name.v00, name.v01).
#pragma once

// Turns `name` (a buffer of kPathCapacity characters) into the name of the
// next volume, in place. An installer's own name (.exe, .sfx) or a name
// without an extension continues with ".vok" names.
void makeNextVolumeName(char* name, bool oldScheme);

// Where the volume number of a new-scheme name ends: its last digit. A
// second digit group in the same dot-separated piece after the name's first
// dot is taken as the number (pack.p1v2.vok counts the "1"). Without any
// digit, the name's first character.
const char* findVolumeNumber(const char* name);
